#pragma once
// The command line of both programs. It is read before the application object exists, so that --help and
// --version answer anywhere, with or without a display, and --store is known before anything is shown.
// Qt's own options (-platform, -display, ...) are known by name and left to the application object; any
// other option, a missing value or a stray argument is refused at once, before anything needs a display.
#include <QCommandLineParser>
#include <optional>

class QCoreApplication;

class ProgramOptions {
public:
    ProgramOptions(const QString& program, const QString& description);

    // An option of this program besides --help, --version and --store.
    void add(const QCommandLineOption& option);

    // The exit status of a command line that cannot be read.
    static constexpr int UsageError = 2;

    // Reads the command line. Returns the exit code when the program is done already: --help and
    // --version print on stdout and give 0; an unknown option, a missing value or a stray argument is
    // named in one line on stderr and gives UsageError.
    std::optional<int> read(int argc, char** argv);
    // Checks the command line again once `app` has removed Qt's options, the same way.
    std::optional<int> check(const QCoreApplication& app);
    // Names a problem with an option's value in one line on stderr; gives UsageError.
    int refuse(const QString& problem) const;

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    // The folder given with --store; empty when none was given.
    QString store() const { return parser_.value(QStringLiteral("store")); }

private:
    std::optional<int> checkArguments(const QStringList& arguments);

    QString program_;
    QCommandLineParser parser_;
};
