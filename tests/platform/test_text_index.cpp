// The text index of a store: spans recorded and searched, a reader beside a writer, a damaged file.
#include "platform/index/text_index.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sqlite3.h>
#include <thread>

namespace {

using textindex::TextIndex;

qint64 Key(const char* path) {
    return *textindex::CaptureKey(QString::fromLatin1(path));
}

textindex::ReadLine Line(const char* text, int top) {
    return {{text, {10, top, 300, top + 14}}, {{10, 60}, {70, 150}}};
}

// Records a capture whose lines are `lines`, against the lines of the capture before it as spans do.
void RecordScreen(TextIndex& index, const char* path, std::optional<qint64> previous,
                  const std::vector<textindex::ReadLine>& lines) {
    std::vector<core::TextLine> read;
    for (const auto& l : lines)
        read.push_back(l.line);
    const std::vector<core::OpenLine> open =
        previous ? index.linesOn(*previous) : std::vector<core::OpenLine>{};
    const core::SpanStep step = core::AdvanceSpans(open, {{0, 0, 2000, 2000}}, read);
    std::vector<textindex::ReadLine> started;
    for (std::size_t i : step.started)
        started.push_back(lines[i]);
    index.record(Key(path), QString::fromLatin1(path), step, started);
}

QStringList Found(TextIndex& index, const char* typed) {
    QStringList found;
    for (const textindex::Hit& h : index.search(QString::fromUtf8(typed), 100))
        found << h.when + QLatin1Char('|') + h.text;
    return found;
}

TEST(CaptureKey, OrdersCapturesByDayTimeAndRepeat) {
    const char* const ordered[] = {"2025-12-31/23-59-59.jpg", "2026-01-01/00-00-00.jpg",
                                   "2026-01-01/00-00-00_01.jpg", "2026-01-01/00-00-00_99.jpg",
                                   "2026-01-01/00-00-01.jpg"};
    for (std::size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_LT(Key(ordered[i - 1]), Key(ordered[i])) << ordered[i];
    EXPECT_EQ(textindex::CaptureTime(Key("2026-03-04/05-06-07_02.jpg")),
              QStringLiteral("2026-03-04 05:06:07"));
    for (const char* path : ordered)
        EXPECT_EQ(textindex::CapturePath(Key(path)), QString::fromLatin1(path));
    for (const char* other :
         {"2026-01-01/24-00-00.jpg", "2026-13-01/00-00-00.jpg", "2026-01-01/x.jpg", "2026-01-01/00-00-00.JPG",
          "a/2026-01-01/00-00-00.jpg", "2026-01-01/00-00-00_1.jpg"})
        EXPECT_FALSE(textindex::CaptureKey(QString::fromLatin1(other))) << other;
}

TEST(TextIndex, LinesAreStoredOncePerSpanAndFoundNewestFirst) {
    QTemporaryDir store;
    auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    ASSERT_TRUE(index);
    RecordScreen(*index, "2026-05-01/10-00-00.jpg", {},
                 {Line("invoice 2291 paid", 10), Line("hello there", 30)});
    RecordScreen(*index, "2026-05-01/10-01-00.jpg", Key("2026-05-01/10-00-00.jpg"),
                 {Line("invoice 2291 paid", 10), Line("hello again", 30)});
    RecordScreen(*index, "2026-05-02/09-00-00.jpg", {}, {Line("second invoice 2292", 10)});

    EXPECT_EQ(index->counts().lines, 4);
    EXPECT_EQ(Found(*index, "invoice"),
              (QStringList{QStringLiteral("2026-05-02 09:00:00|second invoice 2292"),
                           QStringLiteral("2026-05-01 10:00:00|invoice 2291 paid")}));
    EXPECT_EQ(Found(*index, "HELLO ag"), QStringList{QStringLiteral("2026-05-01 10:01:00|hello again")});
    EXPECT_EQ(Found(*index, "2291 invoice"),
              QStringList{QStringLiteral("2026-05-01 10:00:00|invoice 2291 paid")});
    const auto hits = index->search(QStringLiteral("paid"), 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].capture, QStringLiteral("2026-05-01/10-00-00.jpg"));
    EXPECT_EQ(hits[0].box, (core::Rect{10, 10, 300, 24}));
    EXPECT_EQ(hits[0].words, (std::vector<textindex::WordEdges>{{10, 60}, {70, 150}}));
    // The span of the line that stayed ends at the second capture.
    EXPECT_EQ(index->linesOn(Key("2026-05-01/10-01-00.jpg")).size(), 2u);

    index->dropDay(QDate(2026, 5, 1));
    EXPECT_EQ(Found(*index, "invoice"),
              QStringList{QStringLiteral("2026-05-02 09:00:00|second invoice 2292")});
    EXPECT_TRUE(Found(*index, "hello").isEmpty());
    EXPECT_FALSE(index->recognised(Key("2026-05-01/10-00-00.jpg")));
    EXPECT_EQ(index->counts().lines, 1);
}

// What was on screen on a capture in the middle of a span: the lines that began before it and end after it
// with those that began there, each with its words' edges; nothing on a capture outside the index.
TEST(TextIndex, TheLinesShownOnACaptureAreThoseWhoseSpansReachIt) {
    QTemporaryDir store;
    auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    ASSERT_TRUE(index);
    RecordScreen(*index, "2026-05-01/10-00-00.jpg", {}, {Line("invoice 2291", 10), Line("hello there", 30)});
    RecordScreen(*index, "2026-05-01/10-01-00.jpg", Key("2026-05-01/10-00-00.jpg"),
                 {Line("invoice 2291", 10), Line("hello again", 30)});
    RecordScreen(*index, "2026-05-01/10-02-00.jpg", Key("2026-05-01/10-01-00.jpg"),
                 {Line("invoice 2291", 10), Line("hello again", 30)});
    const auto texts = [&](const char* path) {
        QStringList texts;
        for (const textindex::ReadLine& l : index->linesShownOn(Key(path))) {
            EXPECT_EQ(l.words, (std::vector<textindex::WordEdges>{{10, 60}, {70, 150}})) << l.line.text;
            texts << QString::fromStdString(l.line.text);
        }
        return texts;
    };
    const QStringList first{QStringLiteral("invoice 2291"), QStringLiteral("hello there")};
    const QStringList later{QStringLiteral("invoice 2291"), QStringLiteral("hello again")};
    EXPECT_EQ(texts("2026-05-01/10-00-00.jpg"), first);
    EXPECT_EQ(texts("2026-05-01/10-01-00.jpg"), later);
    EXPECT_EQ(texts("2026-05-01/10-02-00.jpg"), later);
    EXPECT_TRUE(texts("2026-05-01/09-59-00.jpg").isEmpty());
    EXPECT_TRUE(texts("2026-05-01/10-03-00.jpg").isEmpty());
}

TEST(TextIndex, AnyTypedTextIsSearchedAsWords) {
    QTemporaryDir store;
    auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    RecordScreen(*index, "2026-05-01/10-00-00.jpg", {}, {Line("NOT a \"quoted\" text:abc (x) near*", 10)});
    const std::pair<const char*, int> cases[] = {
        {"NOT", 1},       {"\"quoted\"", 1}, {"text:abc", 1}, {"(x)", 1},      {"near*", 1},
        {"NEAR(a b)", 0}, {"\"", 0},         {"*", 0},        {"a OR zzz", 0}, {"'; DROP TABLE lines; --", 0},
        {"", 0},          {"^ - :", 0},      {"\xff\xfe", 0},
    };
    for (const auto& [typed, count] : cases)
        EXPECT_EQ(Found(*index, typed).size(), count) << typed;
    EXPECT_EQ(index->counts().lines, 1);
}

TEST(TextIndex, FailedCapturesAreTriedAFewTimesOnly) {
    QTemporaryDir store;
    auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    const qint64 key = Key("2026-05-01/10-00-00.jpg");
    for (int attempt = 1; attempt <= textindex::kMaxAttempts; ++attempt) {
        EXPECT_FALSE(index->settled(key)) << attempt;
        index->recordFailure(key, QStringLiteral("2026-05-01/10-00-00.jpg"));
    }
    EXPECT_TRUE(index->settled(key));
    EXPECT_FALSE(index->recognised(key));
    EXPECT_EQ(index->counts().failed, 1);
}

TEST(TextIndex, AReaderSearchesWhileTheWriterRecords) {
    QTemporaryDir store;
    auto writer = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    RecordScreen(*writer, "2026-05-01/00-00-00.jpg", {}, {Line("word 0", 10)});
    auto reader = TextIndex::Open(store.path(), TextIndex::Access::ReadOnly);
    ASSERT_TRUE(reader);
    std::atomic<bool> done{false};
    std::thread writing([&] {
        for (int i = 1; i < 200; ++i) {
            const QByteArray path = QStringLiteral("2026-05-01/00-%1-%2.jpg")
                                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                                        .toLatin1();
            const QByteArray text = "word " + QByteArray::number(i);
            RecordScreen(*writer, path.constData(), {}, {Line(text.constData(), 10)});
        }
        done = true;
    });
    qsizetype seen = 0;
    while (!done) {
        const qsizetype now = Found(*reader, "word").size();
        EXPECT_GE(now, seen); // a reader sees whole captures, never fewer than before
        seen = now;
    }
    writing.join();
    EXPECT_EQ(Found(*reader, "word").size(), 100); // the search's limit
    EXPECT_EQ(reader->counts().recognised, 200);
}

// Every row of the index's tables, as text.
QStringList Rows(const QString& storeFolder) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(textindex::IndexPath(storeFolder)).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    QStringList rows;
    for (const char* sql : {"SELECT id, path, attempts, recognised FROM captures ORDER BY id",
                            "SELECT id, text, x0, y0, x1, y1, hex(words), last FROM lines ORDER BY id"}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            rows << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

TEST(TextIndex, CapturesRecordedTogetherWithTheirSpansEqualThoseRecordedOneByOne) {
    struct Screen {
        const char* path;
        std::vector<textindex::ReadLine> lines;
    };
    // A line that stays, one that goes and comes back, a new day, and a capture with a blank line.
    const std::vector<Screen> screens = {
        {"2026-05-01/10-00-00.jpg", {Line("stays all day", 10), Line("comes and goes", 30)}},
        {"2026-05-01/10-01-00.jpg", {Line("stays all day", 10), Line("meanwhile", 30)}},
        {"2026-05-01/10-02-00.jpg", {Line("stays all day", 10), Line("comes and goes", 30), Line(" ", 50)}},
        {"2026-05-01/10-02-00_01.jpg", {Line("stays all day", 10)}},
        {"2026-05-02/08-00-00.jpg", {Line("stays all day", 10), Line("next day", 30)}},
    };
    QTemporaryDir oneByOne, together;
    auto single = TextIndex::Open(oneByOne.path(), TextIndex::Access::ReadWrite);
    auto bulk = TextIndex::Open(together.path(), TextIndex::Access::ReadWrite);
    std::optional<qint64> previous;
    // The spans kept in memory: open lines by an id of their own, which names the line it started as.
    std::vector<textindex::SpannedCapture> captures;
    std::map<std::int64_t, std::pair<std::size_t, std::size_t>> started;
    std::vector<core::OpenLine> open;
    for (const Screen& screen : screens) {
        const qint64 key = Key(screen.path);
        if (previous && textindex::CaptureDay(*previous) != textindex::CaptureDay(key)) {
            previous.reset();
            open.clear();
        }
        RecordScreen(*single, screen.path, previous, screen.lines);
        previous = key;

        std::vector<core::TextLine> read;
        for (const auto& l : screen.lines)
            read.push_back(l.line);
        const core::SpanStep step = core::AdvanceSpans(open, {{0, 0, 2000, 2000}}, read);
        textindex::SpannedCapture capture{key, QString::fromLatin1(screen.path), {}};
        std::vector<core::OpenLine> next;
        for (std::int64_t id : step.extended) {
            const auto [c, l] = started.at(id);
            captures[c].started[l].last = key;
            next.push_back(*std::find_if(open.begin(), open.end(), [&](auto& o) { return o.id == id; }));
        }
        for (std::size_t i : step.started) {
            const std::int64_t id = std::int64_t(started.size());
            started[id] = {captures.size(), capture.started.size()};
            capture.started.push_back({screen.lines[i], key});
            next.push_back({id, screen.lines[i].line});
        }
        captures.push_back(std::move(capture));
        open = std::move(next);
    }
    bulk->recordSpanned(captures);
    bulk->recordSpanned(captures); // recorded already: left as they are

    const QStringList rows = Rows(oneByOne.path());
    EXPECT_EQ(rows.size(), 5 + 6);
    EXPECT_EQ(Rows(together.path()), rows);
    for (const char* typed : {"stays", "comes goes", "next", "mean"})
        EXPECT_EQ(Found(*bulk, typed), Found(*single, typed)) << typed;
}

// An index of the layout before, whose full-text index held no prefixes, is brought up to date by the writer
// with its lines kept: nothing has to be recognised again.
TEST(TextIndex, AnIndexOfTheLayoutBeforeKeepsItsLines) {
    QTemporaryDir store;
    const qint64 key = Key("2026-05-01/10-00-00.jpg");
    const QByteArray before = QStringLiteral(R"(
        CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
        CREATE TABLE captures(id INTEGER PRIMARY KEY, path TEXT NOT NULL, attempts INTEGER NOT NULL,
                              recognised INTEGER NOT NULL);
        CREATE TABLE lines(id INTEGER PRIMARY KEY, text TEXT NOT NULL, x0 INTEGER, y0 INTEGER, x1 INTEGER,
                           y1 INTEGER, words BLOB, last INTEGER NOT NULL);
        CREATE INDEX lines_last ON lines(last);
        CREATE VIRTUAL TABLE lines_text USING fts5(text, content='lines', content_rowid='id');
        INSERT INTO meta VALUES('schema', 1);
        INSERT INTO captures VALUES(%1, '2026-05-01/10-00-00.jpg', 0, 1);
        INSERT INTO lines VALUES(%1 * 1024, 'written before', 10, 10, 300, 24, x'', %1);
        INSERT INTO lines_text(rowid, text) VALUES(%1 * 1024, 'written before');
    )")
                                  .arg(key)
                                  .toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(textindex::IndexPath(store.path())).constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, before.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QString problem;
    EXPECT_FALSE(TextIndex::Open(store.path(), TextIndex::Access::ReadOnly, &problem));
    EXPECT_TRUE(problem.contains(QLatin1String("another version"))) << problem.toStdString();
    problem.clear();
    auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite, &problem);
    ASSERT_TRUE(index);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(index->recognised(key));
    for (const char* typed : {"w", "wr", "wri", "writ", "written b", "BEF"})
        EXPECT_EQ(Found(*index, typed), QStringList{QStringLiteral("2026-05-01 10:00:00|written before")})
            << typed;
    EXPECT_TRUE(TextIndex::Open(store.path(), TextIndex::Access::ReadOnly));
}

// An index of layout 2 (the words of lines and titles indexed whole, with their first letters) is brought
// up to date by the writer from the lines and titles it holds: nothing is recognised again, and the new
// rules find its words.
TEST(TextIndex, AnIndexOfLayoutTwoIsMadeAgainFromWhatItHolds) {
    QTemporaryDir store;
    const qint64 key = Key("2026-05-01/10-00-00.jpg");
    const QByteArray before = QStringLiteral(R"(
        CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
        CREATE TABLE captures(id INTEGER PRIMARY KEY, path TEXT NOT NULL, attempts INTEGER NOT NULL,
                              recognised INTEGER NOT NULL);
        CREATE TABLE lines(id INTEGER PRIMARY KEY, text TEXT NOT NULL, x0 INTEGER, y0 INTEGER, x1 INTEGER,
                           y1 INTEGER, words BLOB, last INTEGER NOT NULL);
        CREATE INDEX lines_last ON lines(last);
        CREATE VIRTUAL TABLE lines_text USING fts5(text, content='lines', content_rowid='id', prefix='1 2 3');
        CREATE TABLE window_names(id INTEGER PRIMARY KEY, app TEXT NOT NULL, title TEXT NOT NULL, UNIQUE(app, title));
        CREATE TABLE windows(key INTEGER PRIMARY KEY, name INTEGER NOT NULL, starts INTEGER NOT NULL);
        CREATE INDEX windows_starts ON windows(name, key) WHERE starts;
        CREATE VIRTUAL TABLE window_titles USING fts5(title, content='window_names', content_rowid='id',
                                                      prefix='1 2 3');
        INSERT INTO meta VALUES('schema', 2);
        INSERT INTO captures VALUES(%1, '2026-05-01/10-00-00.jpg', 0, 1);
        INSERT INTO lines VALUES(%1 * 1024, 'Flight TL-482 to Münsingen', 10, 10, 300, 24, x'', %1);
        INSERT INTO lines_text(rowid, text) VALUES(%1 * 1024, 'Flight TL-482 to Münsingen');
        INSERT INTO window_names VALUES(1, 'mailer', 'Inbox - Quarterly report');
        INSERT INTO windows VALUES(%1, 1, 1);
        INSERT INTO window_titles(rowid, title) VALUES(1, 'Inbox - Quarterly report');
    )")
                                  .arg(key)
                                  .toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(textindex::IndexPath(store.path())).constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, before.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QString problem;
    EXPECT_FALSE(TextIndex::Open(store.path(), TextIndex::Access::ReadOnly, &problem));
    EXPECT_TRUE(problem.contains(QLatin1String("another version"))) << problem.toStdString();
    problem.clear();
    auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite, &problem);
    ASSERT_TRUE(index);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(index->recognised(key));
    for (const char* typed : {"f", "fl", "TL482", "muensingen", "light"})
        EXPECT_EQ(Found(*index, typed),
                  QStringList{QStringLiteral("2026-05-01 10:00:00|Flight TL-482 to Münsingen")})
            << typed;
    EXPECT_EQ(index->search(QStringLiteral("quarter"), 10).size(), 1u);
    EXPECT_TRUE(TextIndex::Open(store.path(), TextIndex::Access::ReadOnly));
}

// A title's hits and lines' hits, as "when|T or L|text".
QStringList FoundWithKind(TextIndex& index, const char* typed, int limit = 100) {
    QStringList found;
    for (const textindex::Hit& h : index.search(QString::fromUtf8(typed), limit))
        found << h.when +
                     (h.matched == textindex::Matched::Title ? QStringLiteral("|T|")
                                                             : QStringLiteral("|L|")) +
                     h.text;
    return found;
}

qint64 RowCount(const QString& storeFolder, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(textindex::IndexPath(storeFolder)).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &s, nullptr);
    const qint64 count = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

// Every byte of the index's files, lower case.
QByteArray IndexBytes(const QString& storeFolder) {
    QByteArray bytes;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile file(textindex::IndexPath(storeFolder) + QLatin1String(suffix));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes.toLower();
}

// Lines shown for a few seconds, minutes and most of a day, words of one search apart on them: a search
// finds the captures showing them all, through the index on how long each line stayed as through the
// other indexes of a file written before that index came, and the writer adds it to such a file.
TEST(TextIndex, WordsOnLinesOfEveryLengthAreFoundTogether) {
    QTemporaryDir store;
    const auto spanned = [](const char* from, const char* to, const char* text) {
        const QString path = QStringLiteral("2026-05-01/%1.jpg").arg(QLatin1String(from));
        return textindex::SpannedCapture{
            Key(path.toLatin1().constData()),
            path,
            {{Line(text, 10), Key(QStringLiteral("2026-05-01/%1.jpg").arg(QLatin1String(to)).toLatin1())}}};
    };
    TextIndex::Open(store.path(), TextIndex::Access::ReadWrite)
        ->recordSpanned(
            {spanned("00-30-00", "01-00-00", "beta notes"), spanned("01-00-00", "20-00-00", "alpha report"),
             spanned("03-00-00", "04-30-00", "delta plan"), spanned("05-00-00", "05-00-03", "gamma flash"),
             spanned("08-00-00", "18-00-00", "omega board"), spanned("09-00-00", "09-00-02", "kappablip"),
             spanned("19-59-50", "19-59-59", "beta summary"), spanned("21-00-00", "21-10-00", "gamma late")});
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"alpha beta",
         {"2026-05-01 19:59:50|alpha report … beta summary",
          "2026-05-01 01:00:00|alpha report … beta notes"}},
        {"summary alpha", {"2026-05-01 19:59:50|beta summary … alpha report"}},
        {"notes alpha", {"2026-05-01 01:00:00|beta notes … alpha report"}},
        {"alpha delta", {"2026-05-01 03:00:00|alpha report … delta plan"}},
        {"flash alpha", {"2026-05-01 05:00:00|gamma flash … alpha report"}},
        {"kappablip omega", {"2026-05-01 09:00:00|kappablip … omega board"}},
        {"alpha late", {}},
        {"beta delta", {}},
    };
    const auto expectFound = [&](TextIndex& index, const char* how) {
        for (const auto& [typed, expected] : cases)
            EXPECT_EQ(Found(index, typed), expected) << typed << " " << how;
    };
    expectFound(*TextIndex::Open(store.path(), TextIndex::Access::ReadOnly), "with the index of lengths");

    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(textindex::IndexPath(store.path())).constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX lines_reach", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    expectFound(*TextIndex::Open(store.path(), TextIndex::Access::ReadOnly), "without it");
    EXPECT_EQ(RowCount(store.path(), "sqlite_master WHERE name = 'lines_reach'"), 0);
    TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    EXPECT_EQ(RowCount(store.path(), "sqlite_master WHERE name = 'lines_reach'"), 1);
    expectFound(*TextIndex::Open(store.path(), TextIndex::Access::ReadOnly), "with it made again");
}

// A day of windows: mail for two captures, an editor, mail again, and a capture of the next day.
struct WindowDay {
    QTemporaryDir store;
    std::unique_ptr<TextIndex> index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
    const std::vector<std::pair<const char*, textindex::Window>> windows = {
        {"2026-05-01/10-00-00.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Quarterly report")}},
        {"2026-05-01/10-00-05.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Quarterly report")}},
        {"2026-05-01/10-00-10.jpg", {QStringLiteral("editor"), QStringLiteral("report.txt")}},
        {"2026-05-01/10-00-15.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Quarterly report")}},
        {"2026-05-02/09-00-00.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Quarterly report")}},
    };
    WindowDay() {
        for (const auto& [path, window] : windows)
            index->recordWindow(Key(path), window.app, window.title);
    }
};

TEST(TextIndex, WindowsAreRecordedPerCaptureWithEachNameOnce) {
    WindowDay day;
    TextIndex& index = *day.index;
    EXPECT_EQ(RowCount(day.store.path(), "window_names"), 2);
    EXPECT_EQ(index.windowOf(Key("2026-05-01/10-00-10.jpg")), day.windows[2].second);
    EXPECT_FALSE(index.windowOf(Key("2026-05-01/10-00-01.jpg")));

    std::vector<textindex::CaptureWindow> expected;
    for (std::size_t i = 0; i < 4; ++i)
        expected.push_back({Key(day.windows[i].first), day.windows[i].second});
    EXPECT_EQ(index.windowsOfDay(QDate(2026, 5, 1)), expected);
    EXPECT_EQ(index.days(), (std::vector<QDate>{QDate(2026, 5, 1), QDate(2026, 5, 2)}));

    // Recorded together in one transaction, the same windows make the same tables.
    QTemporaryDir together;
    auto bulk = TextIndex::Open(together.path(), TextIndex::Access::ReadWrite);
    std::vector<textindex::CaptureWindow> all;
    for (const auto& [path, window] : day.windows)
        all.push_back({Key(path), window});
    bulk->recordWindows(all);
    EXPECT_EQ(bulk->windowsOfDay(QDate(2026, 5, 1)), expected);
    EXPECT_EQ(RowCount(together.path(), "window_names"), 2);

    // A window recorded again replaces the one before; the name no capture has any more goes. A capture
    // with neither application nor title records nothing.
    index.recordWindow(Key("2026-05-01/10-00-10.jpg"), QStringLiteral("mailer"), QStringLiteral("Drafts"));
    index.recordWindow(Key("2026-05-01/10-00-20.jpg"), {}, {});
    EXPECT_EQ(index.windowOf(Key("2026-05-01/10-00-10.jpg"))->title, QStringLiteral("Drafts"));
    EXPECT_FALSE(index.windowOf(Key("2026-05-01/10-00-20.jpg")));
    EXPECT_EQ(RowCount(day.store.path(), "window_names"), 2);
    EXPECT_TRUE(Found(index, "report.txt").isEmpty());

    // A reader sees what the writer recorded, also one opened at a glance.
    auto reader = TextIndex::Open(day.store.path(), TextIndex::Access::Glance);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->windowsOfDay(QDate(2026, 5, 2)).size(), 1u);
}

TEST(TextIndex, TitlesAreFoundOncePerStretchBesideTheLines) {
    WindowDay day;
    RecordScreen(*day.index, "2026-05-01/10-00-05.jpg", {}, {Line("quarterly figures attached", 10)});
    const std::pair<const char*, QStringList> cases[] = {
        // Each stretch of a day in the mail window once, on its first capture, and the next day's anew;
        // lines and titles newest first together.
        {"quarterly",
         {QStringLiteral("2026-05-02 09:00:00|T|Inbox - Quarterly report"),
          QStringLiteral("2026-05-01 10:00:15|T|Inbox - Quarterly report"),
          QStringLiteral("2026-05-01 10:00:05|L|quarterly figures attached"),
          QStringLiteral("2026-05-01 10:00:00|T|Inbox - Quarterly report")}},
        {"REP",
         {QStringLiteral("2026-05-02 09:00:00|T|Inbox - Quarterly report"),
          QStringLiteral("2026-05-01 10:00:15|T|Inbox - Quarterly report"),
          QStringLiteral("2026-05-01 10:00:10|T|report.txt"),
          QStringLiteral("2026-05-01 10:00:00|T|Inbox - Quarterly report")}},
        {"report.txt", {QStringLiteral("2026-05-01 10:00:10|T|report.txt")}},
        {"figures", {QStringLiteral("2026-05-01 10:00:05|L|quarterly figures attached")}},
        {"mailer", {}}, // the application is not searched, only the title
        {"inbox figures", {}},
        {"\" OR *", {}},
    };
    // The same windows recorded newest first are found the same: stretches do not depend on the order.
    QTemporaryDir reversed;
    auto backwards = TextIndex::Open(reversed.path(), TextIndex::Access::ReadWrite);
    for (auto w = day.windows.rbegin(); w != day.windows.rend(); ++w)
        backwards->recordWindow(Key(w->first), w->second.app, w->second.title);
    RecordScreen(*backwards, "2026-05-01/10-00-05.jpg", {}, {Line("quarterly figures attached", 10)});
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(FoundWithKind(*day.index, typed), expected) << typed;
        EXPECT_EQ(FoundWithKind(*backwards, typed), expected) << typed;
    }
    EXPECT_EQ(FoundWithKind(*day.index, "quarterly", 2), QStringList(cases[0].second.mid(0, 2)));

    const std::vector<textindex::Hit> hits = day.index->search(QStringLiteral("report.txt"), 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].capture, QStringLiteral("2026-05-01/10-00-10.jpg"));
    EXPECT_EQ(hits[0].app, QStringLiteral("editor"));
}

TEST(TextIndex, ForgettingAndDroppingADayTakeTheWindowsWithThem) {
    WindowDay day;
    // The editor was in front only within the forgotten span; the mail window also outside it.
    const textindex::Forgotten forgotten =
        day.index->forget({Key("2026-05-01/10-00-05.jpg"), Key("2026-05-01/10-00-10.jpg")});
    EXPECT_EQ(forgotten.windows, 2);
    EXPECT_FALSE(day.index->windowOf(Key("2026-05-01/10-00-10.jpg")));
    EXPECT_TRUE(day.index->windowOf(Key("2026-05-01/10-00-15.jpg")));
    EXPECT_TRUE(Found(*day.index, "report.txt").isEmpty());
    EXPECT_EQ(RowCount(day.store.path(), "window_names"), 1);
    EXPECT_FALSE(IndexBytes(day.store.path()).contains("report.txt"));
    // The mail window's captures before and after the span are one stretch now; the next day's another.
    EXPECT_EQ(FoundWithKind(*day.index, "quarterly").size(), 2);

    day.index->dropDay(QDate(2026, 5, 1));
    EXPECT_TRUE(day.index->windowsOfDay(QDate(2026, 5, 1)).empty());
    EXPECT_EQ(day.index->windowsOfDay(QDate(2026, 5, 2)).size(), 1u);
    EXPECT_EQ(day.index->days(), std::vector<QDate>{QDate(2026, 5, 2)});
    day.index->dropDay(QDate(2026, 5, 2));
    EXPECT_EQ(RowCount(day.store.path(), "window_names"), 0);
    EXPECT_TRUE(Found(*day.index, "inbox").isEmpty());
}

// An index written before windows were recorded is read as it is, and its writer adds the window tables
// with its lines kept.
TEST(TextIndex, AnIndexWithoutWindowsOpensAndGainsThem) {
    QTemporaryDir store;
    RecordScreen(*TextIndex::Open(store.path(), TextIndex::Access::ReadWrite), "2026-05-01/10-00-00.jpg", {},
                 {Line("kept line", 10)});
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(textindex::IndexPath(store.path())).constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE title_terms; DROP TABLE windows; DROP TABLE window_names", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    QString problem;
    auto reader = TextIndex::Open(store.path(), TextIndex::Access::ReadOnly, &problem);
    ASSERT_TRUE(reader) << problem.toStdString();
    EXPECT_FALSE(reader->windowOf(Key("2026-05-01/10-00-00.jpg")));
    EXPECT_TRUE(reader->windowsOfDay(QDate(2026, 5, 1)).empty());
    EXPECT_EQ(Found(*reader, "kept"), QStringList{QStringLiteral("2026-05-01 10:00:00|kept line")});
    EXPECT_EQ(reader->days(), std::vector<QDate>{QDate(2026, 5, 1)});

    auto writer = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite, &problem);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(writer->recognised(Key("2026-05-01/10-00-00.jpg")));
    writer->recordWindow(Key("2026-05-01/10-00-00.jpg"), QStringLiteral("term"),
                         QStringLiteral("kept shell"));
    // The reader opened before the tables were there sees them now.
    EXPECT_EQ(FoundWithKind(*reader, "kept"),
              (QStringList{QStringLiteral("2026-05-01 10:00:00|L|kept line"),
                           QStringLiteral("2026-05-01 10:00:00|T|kept shell")}));
}

TEST(TextIndex, ADamagedFileIsReportedAndRebuilt) {
    QTemporaryDir store;
    {
        auto index = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite);
        RecordScreen(*index, "2026-05-01/10-00-00.jpg", {}, {Line("kept nowhere", 10)});
    }
    const QString path = textindex::IndexPath(store.path());
    EXPECT_TRUE(QFileInfo(path).isHidden());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(0);
        file.write(QByteArray(4096, '\x5a'));
    }
    QString problem;
    for (const auto access : {TextIndex::Access::ReadOnly, TextIndex::Access::Glance}) {
        problem.clear();
        EXPECT_FALSE(TextIndex::Open(store.path(), access, &problem));
        EXPECT_TRUE(problem.contains(QLatin1String("damaged"))) << problem.toStdString();
    }

    problem.clear();
    auto rebuilt = TextIndex::Open(store.path(), TextIndex::Access::ReadWrite, &problem);
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(problem.contains(QLatin1String("rebuilt"))) << problem.toStdString();
    EXPECT_EQ(rebuilt->counts().recognised, 0);
    RecordScreen(*rebuilt, "2026-05-01/10-00-00.jpg", {}, {Line("found again", 10)});
    EXPECT_EQ(Found(*rebuilt, "again").size(), 1);

    // No index at all is no problem to report: the store is simply not indexed yet.
    QTemporaryDir bare;
    problem.clear();
    EXPECT_FALSE(TextIndex::Open(bare.path(), TextIndex::Access::ReadOnly, &problem));
    EXPECT_TRUE(problem.isEmpty());
}

} // namespace
