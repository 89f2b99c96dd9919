// Setting capturing up from the viewer: the line goes to a service that listens; with none, the service
// program beside the viewer is started with its settings open and the viewer's store. Starting the service
// again where it is set to run at login: through systemctl --user where the unit is enabled, else the
// program beside the viewer.
#include "platform/link/capture_service_starter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using CaptureServiceStarter::Outcome;

class CaptureServiceStarterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("run")));
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("programs with 'quotes' $HOME")));
    }

    CaptureServiceStarter::Request request(const QString& storeOption = {}) const {
        return {runtime(), programs(), storeOption};
    }
    QString runtime() const { return root_.filePath(QStringLiteral("run")); }
    QString programs() const { return root_.filePath(QStringLiteral("programs with 'quotes' $HOME")); }
    QString record() const { return root_.filePath(QStringLiteral("arguments")); }
    QString config() const { return root_.filePath(QStringLiteral("config")); }
    QString bin() const { return root_.filePath(QStringLiteral("bin")); }

    // A stand-in for the service program (or another, in `folder`) that writes the arguments it was given,
    // one a line.
    void installStandIn(const QString& folder = {}, const char* name = "qnview-capture") const {
        QDir().mkpath(folder.isEmpty() ? programs() : folder);
        QFile program((folder.isEmpty() ? programs() : folder) + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" +
                      QFile::encodeName(record()) + "'\n");
        program.close();
        ASSERT_TRUE(program.setPermissions(program.permissions() | QFile::ExeOwner));
    }

    // The arguments the stand-in recorded, once it has run (at most 10 s).
    QStringList recorded() const {
        const QDeadlineTimer deadline(10'000);
        while (!QFile::exists(record()) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(nothing recorded)")};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir root_;
};

TEST_F(CaptureServiceStarterTest, ListeningServiceGetsTheLineAndNothingStarts) {
    installStandIn();
    QLocalServer server;
    ASSERT_TRUE(server.listen(runtime() + QStringLiteral("/TKorvexSvr")));
    EXPECT_EQ(CaptureServiceStarter::RequestCaptureSetup(request()), Outcome::Sent);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QLocalSocket* peer = server.nextPendingConnection();
    while (peer->bytesAvailable() < 19 && peer->waitForReadyRead(5000)) {
    }
    EXPECT_EQ(peer->readAll(), QByteArray(CaptureServiceLink::SetQnMessage));
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(record()));
}

TEST_F(CaptureServiceStarterTest, NoServiceStartsTheProgramWithItsSettings) {
    installStandIn();
    // A socket file left by a service that was killed is no listener.
    QFile(runtime() + QStringLiteral("/TKorvexSvr")).open(QIODevice::WriteOnly);
    EXPECT_EQ(CaptureServiceStarter::RequestCaptureSetup(request()), Outcome::Started);
    EXPECT_EQ(recorded(), QStringList{QStringLiteral("--settings")});
}

TEST_F(CaptureServiceStarterTest, TheViewersStoreIsPassedOnAbsolute) {
    installStandIn();
    const QString store = QStringLiteral("logs; rm -rf ~");
    EXPECT_EQ(CaptureServiceStarter::RequestCaptureSetup(request(store)), Outcome::Started);
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("--settings"), QStringLiteral("--store"),
                                       QDir::current().absoluteFilePath(store)}));
}

TEST_F(CaptureServiceStarterTest, NoServiceAndNoProgram) {
    EXPECT_EQ(CaptureServiceStarter::RequestCaptureSetup(request()), Outcome::NotStarted);
}

// The user's configuration and PATH as the test sets them, for the life of the object.
class Environment {
public:
    Environment(const QString& config, const QString& bin)
        : config_(qgetenv("XDG_CONFIG_HOME")), path_(qgetenv("PATH")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("PATH", QFile::encodeName(bin) + ":" + path_);
    }
    ~Environment() {
        qputenv("XDG_CONFIG_HOME", config_);
        qputenv("PATH", path_);
    }

private:
    QByteArray config_, path_;
};

// Set to run by the autostart entry or by the unit's enablement: without a unit, the program beside the
// viewer starts, without its settings, with the viewer's store.
TEST_F(CaptureServiceStarterTest, SetToRunByEntryStartsTheProgram) {
    const Environment environment(config(), bin());
    EXPECT_FALSE(CaptureServiceStarter::ServiceSetToRun());
    ASSERT_TRUE(QDir().mkpath(config() + QStringLiteral("/autostart")));
    QFile(CaptureServiceStarter::AutostartEntryPath()).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CaptureServiceStarter::AutostartEntryPath().startsWith(config()));
    EXPECT_TRUE(CaptureServiceStarter::ServiceSetToRun());
    installStandIn();
    EXPECT_EQ(CaptureServiceStarter::StartService(request()), Outcome::Started);
    EXPECT_EQ(recorded(), QStringList());
    QFile::remove(record());
    EXPECT_EQ(CaptureServiceStarter::StartService(request(QStringLiteral("/tmp/logs"))), Outcome::Started);
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("--store"), QStringLiteral("/tmp/logs")}));
}

// With the unit enabled, the user's systemd starts it (a stand-in systemctl here), so that it is brought
// back should it fail again; the program beside the viewer is not started.
TEST_F(CaptureServiceStarterTest, EnabledUnitIsStartedBySystemd) {
    const Environment environment(config(), bin());
    const QString link = CaptureServiceStarter::UnitEnablementPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/systemd/user/qnview-capture.service"), link));
    EXPECT_TRUE(CaptureServiceStarter::ServiceSetToRun());
    installStandIn(bin(), "systemctl");
    EXPECT_EQ(CaptureServiceStarter::StartService(request()), Outcome::Started);
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("--user"), QStringLiteral("start"),
                                       QStringLiteral("qnview-capture.service")}));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
