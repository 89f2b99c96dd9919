#include "tools/mkstore/options.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTime>
#include <stdexcept>

namespace mkstore {

namespace {

const char* const kDescription =
    R"(Writes a screen-log store: <out>/<yyyy-MM-dd>/<HH-MM-SS>.jpg, one folder per day,
today and the days before it, with screen-like captures. The same arguments always give
byte-identical files. Each file is written under a temporary "*.part" name and renamed when
complete.

--hostile writes instead, below --out (--days, --captures, --start and --interval do not
apply), and lists it on standard output, one line each: verdict TAB path TAB what, where
verdict is what the viewer's scan makes of the entry ("day", "capture" or "unlisted") and
bytes outside printable ASCII are shown as \xHH:
  <today>/08-00-00.jpg 08-01-00.jpg 08-02-00.jpg   good captures
  <today>/09-00-00.jpg   truncated capture
  <today>/09-10-00.jpg   0-byte capture
  <today>/09-20-00.jpg   garbage bytes
  <today>/09-30-00.jpg   header declares 60000x60000
  <today>/10-00-01.jpg   capture followed by a hole to 6 GiB (no room on disk)
  <today>/x.jpg          FIFO
  <today>/\xff\xfe-00-00.jpg   good capture, name not valid UTF-8
  <today>/10-00-00-nnn...n.jpg good capture, name of 255 bytes
  <today>/.hidden.jpg    hidden good capture
  <today>/12-00-00.jpg/  folder named like a capture
  <today>/12-30-00.JPG   upper-case extension
  <today>/notes.txt      not a capture (unlisted)
  <yesterday>/           empty day folder
  .secret/08-00-00.jpg   hidden day folder with a capture (unlisted)
  readme.txt             plain file in the store folder (listed as a day without captures)

--samples DIR writes small JPEG files for decoder tests instead (one line each: name TAB
declared width TAB declared height TAB what).)";

// An option with a value; `fallback`, when given, is its default and is named in the help.
QCommandLineOption Value(const char* name, const char* help, const char* valueName,
                         const char* fallback = "") {
    QString text = QString::fromLatin1(help);
    if (*fallback != '\0')
        text += QStringLiteral(" Default %1.").arg(QLatin1String(fallback));
    QCommandLineOption o(QString::fromLatin1(name), text, QString::fromLatin1(valueName));
    if (*fallback != '\0')
        o.setDefaultValue(QString::fromLatin1(fallback));
    return o;
}

[[noreturn]] void Bad(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

long long Number(const QCommandLineParser& p, const char* name, long long lo, long long hi) {
    bool ok = false;
    const long long v = p.value(QString::fromLatin1(name)).toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        Bad(QStringLiteral("--%1 wants a whole number from %2 to %3")
                .arg(QLatin1String(name))
                .arg(lo)
                .arg(hi));
    return v;
}

QDate Today(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("today")))
        return QDate::currentDate();
    const QDate d = QDate::fromString(p.value(QStringLiteral("today")), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        Bad(QStringLiteral("--today wants a date as yyyy-MM-dd"));
    return d;
}

int StartSeconds(const QCommandLineParser& p) {
    const QTime t = QTime::fromString(p.value(QStringLiteral("start")), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        Bad(QStringLiteral("--start wants a time as HH:MM:SS"));
    return t.msecsSinceStartOfDay() / 1000;
}

Mode ChooseMode(const QCommandLineParser& p) {
    const bool hostile = p.isSet(QStringLiteral("hostile")), samples = p.isSet(QStringLiteral("samples"));
    if (hostile && samples)
        Bad(QStringLiteral("--hostile and --samples are separate runs"));
    if (p.isSet(QStringLiteral("zero-bytes")) && (hostile || samples))
        Bad(QStringLiteral("--zero-bytes is for the ordinary store only"));
    if (!samples && p.value(QStringLiteral("out")).isEmpty())
        Bad(QStringLiteral("--out DIR is required"));
    return hostile ? Mode::Hostile : samples ? Mode::Samples : Mode::Store;
}

} // namespace

Options ParseOptions(const QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kDescription));
    p.addHelpOption();
    p.addOptions({
        Value("out", "Store folder to write (created if missing).", "DIR"),
        Value("days", "Number of days: today and the days before it.", "N", "3"),
        Value("today", "Today's date instead of the system's.", "yyyy-MM-dd"),
        Value("captures", "Captures per day (at most 86400).", "M", "60"),
        Value("start", "Time of the first capture of each day.", "HH:MM:SS", "08:00:00"),
        Value("interval", "Seconds between captures (wrapping within the day).", "S", "60"),
        Value("seed", "Seed of the pictures' content.", "K", "0"),
        Value("width", "Capture width in pixels.", "W", "1920"),
        Value("height", "Capture height in pixels.", "H", "1080"),
        Value("quality", "JPEG quality.", "Q", "75"),
        {QStringLiteral("calm"), QStringLiteral("A calm desktop: only the window in front scrolls and edits, "
                                                "and windows move only every few dozen captures.")},
        {QStringLiteral("workday"), QStringLiteral("A working day: as --calm, but each window is dragged to "
                                                   "another place whenever it is raised.")},
        {QStringLiteral("zero-bytes"), QStringLiteral("Write empty files instead of pictures (fast).")},
        {QStringLiteral("hostile"), QStringLiteral("Write the store of awkward entries described above.")},
        Value("samples", "Write the decoder samples into DIR.", "DIR"),
        Value("text",
              "Draw screens of real words (DejaVu fonts, desktop sizes) that change a few lines from one "
              "capture to the next, and list the words drawn on each capture in FILE: path TAB words.",
              "FILE"),
        Value("windows",
              "Record the window in front at each capture in the store's text index, from FILE: one window "
              "a line, application TAB title TAB number of captures; each day goes through them in turn.",
              "FILE"),
    });
    p.process(app);

    Options o;
    o.mode = ChooseMode(p);
    StoreRequest& s = o.store;
    s.out = QFile::encodeName(p.value(QStringLiteral("out"))).toStdString();
    s.today = Today(p);
    s.days = int(Number(p, "days", 0, 36500));
    s.captures = int(Number(p, "captures", 0, kSecondsPerDay));
    s.startSeconds = StartSeconds(p);
    s.interval = int(Number(p, "interval", 1, kSecondsPerDay));
    s.zeroBytes = p.isSet(QStringLiteral("zero-bytes"));
    s.look.seed = std::uint64_t(Number(p, "seed", 0, std::numeric_limits<long long>::max()));
    s.look.width = int(Number(p, "width", 1, 65500));
    s.look.height = int(Number(p, "height", 1, 65500));
    s.look.quality = int(Number(p, "quality", 1, 100));
    s.look.workday = p.isSet(QStringLiteral("workday"));
    s.look.calm = p.isSet(QStringLiteral("calm")) || s.look.workday;
    s.wordsFile = QFile::encodeName(p.value(QStringLiteral("text"))).toStdString();
    if (!s.wordsFile.empty() && (o.mode != Mode::Store || s.zeroBytes))
        Bad(QStringLiteral("--text is for the ordinary store only"));
    s.windowsFile = QFile::encodeName(p.value(QStringLiteral("windows"))).toStdString();
    if (!s.windowsFile.empty() && o.mode != Mode::Store)
        Bad(QStringLiteral("--windows is for the ordinary store only"));
    o.samplesFolder = QFile::encodeName(p.value(QStringLiteral("samples"))).toStdString();
    return o;
}

} // namespace mkstore
