// TTimer's Enabled switch and the day folder name format.
#include "platform/store/shortdate.h"
#include "platform/program/ttimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the event loop and records, in order, which of the named events happened, until `last` happens.
// Qt delivers expired timers in the order of their deadlines even when the loop runs late, so the order
// tells whether a period was restarted without depending on how fast this machine is.
class Timeline {
public:
    void note(const std::string& what) {
        events_.push_back(what + " @" + std::to_string(clock_.elapsed()) + "ms");
        names_.push_back(what);
        if (what == last_)
            loop_.quit();
    }
    void at(int ms, const std::string& what, std::function<void()> action = {}) {
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop_, [this, what, action] {
            if (action)
                action();
            note(what);
        });
    }
    std::vector<std::string> runUntil(const std::string& last) {
        last_ = last;
        QTimer::singleShot(5000, &loop_, [this] {
            note("gave up");
            loop_.quit();
        });
        loop_.exec();
        return names_;
    }
    void start() { clock_.start(); }
    std::string log() const {
        std::string s;
        for (const auto& e : events_)
            s += e + "; ";
        return s;
    }

private:
    QEventLoop loop_;
    QElapsedTimer clock_;
    std::string last_;
    std::vector<std::string> events_, names_;
};

using Names = std::vector<std::string>;

TEST(TTimerTest, StartsWithTheGivenIntervalAndState) {
    TTimer byDefault;
    EXPECT_EQ(byDefault.interval(), 1000);
    EXPECT_TRUE(byDefault.enabled());
    TTimer off(nullptr, 50, false);
    EXPECT_EQ(off.interval(), 50);
    EXPECT_FALSE(off.enabled());
}

TEST(TTimerTest, EnablingARunningTimerKeepsItsPeriod) {
    Timeline t;
    TTimer timer(nullptr, 200, true);
    t.start();
    QObject::connect(&timer, &TTimer::timeout, [&] { t.note("tick"); });
    t.at(150, "enable again", [&] { timer.setEnabled(true); });
    t.at(300, "reference");
    // Unchanged: the tick is due at 200. Restarted at 150 it would come at 350, after the reference.
    EXPECT_EQ(t.runUntil("reference"), (Names{"enable again", "tick", "reference"})) << t.log();
}

TEST(TTimerTest, DisablingThenEnablingRestartsThePeriod) {
    Timeline t;
    TTimer timer(nullptr, 200, true);
    t.start();
    QObject::connect(&timer, &TTimer::timeout, [&] { t.note("tick"); });
    t.at(150, "off and on", [&] {
        timer.setEnabled(false);
        timer.setEnabled(true);
    });
    t.at(300, "reference");
    EXPECT_EQ(t.runUntil("tick"), (Names{"off and on", "reference", "tick"})) << t.log();
}

TEST(TTimerTest, ADisabledTimerStaysSilentAndDisablingAgainChangesNothing) {
    Timeline t;
    TTimer timer(nullptr, 20, true);
    QObject::connect(&timer, &TTimer::timeout, [&] { t.note("tick"); });
    timer.setEnabled(false);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.enabled());
    t.start();
    t.at(100, "reference");
    EXPECT_EQ(t.runUntil("reference"), Names{"reference"}) << t.log();
}

TEST(TTimerTest, ARunningTimerTicksRepeatedly) {
    Timeline t;
    TTimer timer(nullptr, 10, true);
    int ticks = 0;
    QObject::connect(&timer, &TTimer::timeout, [&] {
        if (++ticks == 3)
            t.note("third tick");
    });
    t.start();
    EXPECT_EQ(t.runUntil("third tick"), Names{"third tick"}) << t.log();
    EXPECT_TRUE(timer.enabled());
}

TEST(ShortDateStringTest, IsoDatesWhateverTheLocale) {
    const struct {
        QDate date;
        const char* text;
    } cases[] = {
        {QDate(2024, 1, 5), "2024-01-05"},  {QDate(1999, 12, 31), "1999-12-31"},
        {QDate(2000, 2, 29), "2000-02-29"}, {QDate(987, 7, 4), "0987-07-04"},
        {QDate(2024, 13, 1), ""},           {QDate(), ""},
    };
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (const auto& c : cases)
            EXPECT_EQ(ShortDateString(c.date).toStdString(), c.text) << locale.name().toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
