#include "platform/program/program_options.h"

#include "platform/program/version.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The options QGuiApplication, QApplication and the xcb platform take for themselves, with a value or
// without. They are known here only so that they are not refused; the application object acts on them.
const char QtOptionsWithValue[] = "platform platformpluginpath platformtheme plugin qwindowgeometry geometry "
                                  "qwindowtitle title qwindowicon icon display session name visual im style "
                                  "stylesheet qmljsdebugger";
const char QtFlags[] = "reverse widgetcount nograb dograb sync testability";

void AddQtOptions(QCommandLineParser& parser) {
    for (const QString& name : QString::fromLatin1(QtOptionsWithValue).split(QLatin1Char(' '))) {
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : QString::fromLatin1(QtFlags).split(QLatin1Char(' '))) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

ProgramOptions::ProgramOptions(const QString& program, const QString& description) : program_(program) {
    parser_.setApplicationDescription(description);
    // "-platform xcb" is Qt's option, not the letters p, l, a, t, ...
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")});
    parser_.addOption({QStringLiteral("version"), QStringLiteral("Shows the version.")});
    parser_.addOption({QStringLiteral("store"),
                       QStringLiteral("The screen log store: <dir> instead of the usual folder."),
                       QStringLiteral("dir")});
    AddQtOptions(parser_);
}

void ProgramOptions::add(const QCommandLineOption& option) {
    parser_.addOption(option);
}

std::optional<int> ProgramOptions::read(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto refused = checkArguments(arguments))
        return refused;
    if (parser_.isSet(QStringLiteral("help"))) {
        QString text = parser_.helpText();
        // Without an application object the usage line cannot name the program.
        text.replace(QStringLiteral("<executable_name>"), program_);
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (parser_.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(program_), ProgramVersion());
        return 0;
    }
    return std::nullopt;
}

std::optional<int> ProgramOptions::check(const QCoreApplication& app) {
    return checkArguments(app.arguments());
}

std::optional<int> ProgramOptions::checkArguments(const QStringList& arguments) {
    QString problem;
    if (!parser_.parse(arguments))
        problem = parser_.errorText();
    else if (!parser_.positionalArguments().isEmpty())
        problem = QStringLiteral("Unexpected argument '%1'.").arg(parser_.positionalArguments().constFirst());
    if (problem.isEmpty())
        return std::nullopt;
    return refuse(problem);
}

int ProgramOptions::refuse(const QString& problem) const {
    std::fprintf(stderr, "%s: %s Try '%s --help'.\n", qPrintable(program_), qPrintable(problem),
                 qPrintable(program_));
    return UsageError;
}
