// Setting capturing up from the viewer: the line goes to a service that listens; with none, the service
// program beside the viewer is started with its settings open and the viewer's store.
#include "platform/link/capture_service_starter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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

    // A stand-in for the service program that writes the arguments it was given, one a line.
    void installStandIn() const {
        QFile program(programs() + QStringLiteral("/qnview-capture"));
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
