// The capture service in the viewer, on the offscreen platform: the status bar's section and the Program
// menu's pause, resume and forget commands, against a fake service on the link's socket that records the
// request lines and answers as told; with no service, with one that answers, pauses and resumes, and with one
// that takes the request but never answers.
#include "form_fixture.h"
#include "platform/link/capture_pause.h"
#include "tests/support/fake_capture_service.h"
#include "ui/live/capture_control.h"
#include "ui/live/status_panels.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimeZone>
#include <QToolButton>

using core::link::ServiceState;
using core::link::ServiceStatus;

class TestCaptureControl : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;
    QString linkFolder;

    QByteArrayList ServiceTrace() const {
        QByteArrayList lines;
        for (const QByteArray& line : recorder.trace)
            if (line.startsWith("capture-service "))
                lines << line;
        return lines;
    }
    // Triggers the command and gives the request line it sent.
    QByteArray Send(const char* name, FakeService& service) const {
        const qsizetype before = service.requests.size();
        Command(name)->trigger();
        if (!QTest::qWaitFor([&] { return service.requests.size() > before; }, 5000))
            return {};
        return service.requests.last();
    }
    QString Section() const { return form->Capture->section()->text(); }
    QAction* Command(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
    // The enabled state of Pause capturing, the three Pause for, and Resume capturing, as five digits.
    QString Enabled() const {
        QString marks;
        for (const char* name : {"MPauseCapture", "MPauseCapture15", "MPauseCapture60",
                                 "MPauseCaptureTomorrow", "MResumeCapture"})
            marks += Command(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return marks;
    }

private slots:
    void init() {
        store = std::make_unique<TestStore>();
        store->addCapture("2001-01-05/10-00-00.jpg");
        recorder = Recorder();
        FormServices services = RecordingServices(*store, recorder);
        linkFolder = TestStore::Native(store->folder()) + QStringLiteral("../run");
        QDir().mkpath(linkFolder);
        services.captureLinkFolder = linkFolder;
        form = ShownForm(std::move(services));
        QVERIFY(form);
    }
    void cleanup() { form.reset(); }

    void sectionSaysWhenNoServiceRuns() {
        QCOMPARE(Section(), QStringLiteral("Capture service not running"));
        QCOMPARE(Enabled(), QStringLiteral("00000"));
        QVERIFY(form->StatusBar1->isAncestorOf(form->Capture->section()));
        QVERIFY(form->Capture->section()->isVisible());
        QVERIFY(ServiceTrace().isEmpty());
    }

    // The section follows the service by itself; each command sends its line and shows the answer at once.
    void commandsReachTheServiceAndTheAnswerShows() {
        FakeService service(linkFolder);
        QVERIFY(service.listening());
        form->Capture->start(50);
        QTRY_COMPARE(Section(), QStringLiteral("Capturing (X11)"));
        QCOMPARE(Enabled(), QStringLiteral("11110"));
        QCOMPARE(service.requests.first(), QByteArray("QNLINK 1 STATE\n"));
        form->Capture->start(60'000); // from here on, only the commands ask

        service.reply = "QNLINK 1 STATUS paused X11 - -\n";
        QCOMPARE(Send("MPauseCapture", service), QByteArray("QNLINK 1 PAUSE\n"));
        QTRY_COMPARE(Section(), QStringLiteral("Paused"));
        QCOMPARE(Enabled(), QStringLiteral("01111"));

        const QDateTime now = QDateTime::currentDateTime();
        const qint64 end = PauseEnd(now, PauseSpan::Minutes15).toSecsSinceEpoch();
        service.reply = "QNLINK 1 STATUS paused X11 - " + QByteArray::number(end) + "\n";
        const QByteArray sent = Send("MPauseCapture15", service);
        QVERIFY2(sent.startsWith("QNLINK 1 PAUSE-UNTIL ") && sent.endsWith('\n'), sent);
        QVERIFY(qAbs(sent.mid(21).trimmed().toLongLong() - end) <= 2);
        QTRY_COMPARE(Section(),
                     QStringLiteral("Paused until ") + now.addSecs(900).toString(QStringLiteral("HH:mm")));
        QCOMPARE(Enabled(), QStringLiteral("11111"));

        const QByteArray hour = Send("MPauseCapture60", service);
        QVERIFY(qAbs(hour.mid(21).trimmed().toLongLong() - now.addSecs(3600).toSecsSinceEpoch()) <= 2);
        QCOMPARE(
            Send("MPauseCaptureTomorrow", service),
            "QNLINK 1 PAUSE-UNTIL " +
                QByteArray::number(
                    PauseEnd(QDateTime::currentDateTime(), PauseSpan::UntilTomorrow).toSecsSinceEpoch()) +
                "\n");

        service.reply = "QNLINK 1 STATUS capturing X11 1765895940 -\n";
        QCOMPARE(Send("MResumeCapture", service), QByteArray("QNLINK 1 RESUME\n"));
        QTRY_VERIFY(Section().startsWith(QStringLiteral("Capturing (X11), last at ")));
        QCOMPARE(Enabled(), QStringLiteral("11110"));
        QCOMPARE(ServiceTrace(),
                 QByteArrayList({"capture-service capturing", "capture-service paused",
                                 "capture-service paused-until", "capture-service capturing"}));
    }

    // No service runs: while none is set to run nothing is offered; once one is (Start at login on), the
    // button beside the section starts it, the section says so until the service answers, and the button
    // goes. A start that fails says so, and the button comes back at the next look.
    void offersToStartTheServiceSetToRun() {
        bool setToRun = false;
        bool startWorks = false;
        int starts = 0;
        std::unique_ptr<FakeService> service;
        form->Capture->setStarting([&] { return setToRun; },
                                   [&] {
                                       ++starts;
                                       if (startWorks)
                                           service = std::make_unique<FakeService>(linkFolder);
                                       return startWorks;
                                   });
        QToolButton* button = form->Capture->startButton();
        QVERIFY(form->StatusBar1->isAncestorOf(button));
        form->Capture->start(50);
        QTest::qWait(200);
        QCOMPARE(Section(), QStringLiteral("Capture service not running"));
        QVERIFY(!button->isVisible());

        setToRun = true;
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Start capture service"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(starts, 1);
        QCOMPARE(Section(), QStringLiteral("The capture service could not be started"));
        QVERIFY(!button->isVisible());
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(Section(), QStringLiteral("Capture service not running"));

        startWorks = true;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(starts, 2);
        QTRY_COMPARE(Section(), QStringLiteral("Capturing (X11)"));
        QVERIFY(!button->isVisible());
        QCOMPARE(ServiceTrace(), QByteArrayList({"capture-service not-started", "capture-service none",
                                                 "capture-service starting", "capture-service capturing"}));
    }

    // A service that takes the line and never answers holds nothing up: the request returns at once (the
    // fake service, on this same thread, has not even read its line yet), and once the wait is over the
    // section says so. A service that ends is seen at the next look.
    // Forgetting the last minutes: the question names the span and the number of captures the viewer finds
    // in the store; only a Yes sends the span's start to the service.
    void forgetAsksFirstThenTellsTheService() {
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray recent =
            (now.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd/HH-mm-ss")) + QStringLiteral(".jpg"))
                .toUtf8();
        store->addCapture(recent.constData());
        FakeService service(linkFolder);
        QVERIFY(!Command("MForget15")->isEnabled());
        form->Capture->start(50);
        QTRY_VERIFY(Command("MForget15")->isEnabled());
        QVERIFY(Command("MForget5")->isEnabled() && Command("MForget60")->isEnabled());
        form->Capture->start(60'000);

        recorder.answerTrash = false;
        Command("MForget15")->trigger();
        QCOMPARE(recorder.trashQuestions.size(), 1);
        const QString question = recorder.trashQuestions.last();
        QVERIFY2(question.contains(QLatin1String("last 15 minutes")) &&
                     question.contains(QLatin1String("1 capture,")) &&
                     question.contains(now.addSecs(-900).toString(QStringLiteral("HH:mm"))),
                 qPrintable(question));
        QTest::qWait(200);
        for (const QByteArray& request : service.requests)
            QVERIFY2(!request.startsWith("QNLINK 1 FORGET"), request);

        recorder.answerTrash = true;
        const QByteArray sent = Send("MForget15", service);
        QVERIFY2(sent.startsWith("QNLINK 1 FORGET ") && sent.endsWith('\n'), sent);
        QVERIFY(qAbs(sent.mid(16).trimmed().toLongLong() - now.addSecs(-900).toSecsSinceEpoch()) <= 2);
    }

    void silentServiceBlocksNothing() {
        auto service = std::make_unique<FakeService>(linkFolder);
        service->reply.clear();
        form->Capture->start(60'000);
        QCOMPARE(service->requests.size(), 0);
        QTRY_COMPARE(service->requests.size(), 1);
        QTRY_COMPARE(Section(), QStringLiteral("Capture service not answering"));
        QCOMPARE(Enabled(), QStringLiteral("00000"));

        service->reply = "QNLINK 1 STATUS idle X11 - -\n";
        form->Capture->start(60'000);
        QTRY_COMPARE(Section(), QStringLiteral("Not capturing while you are away"));
        service.reset();
        form->Capture->start(60'000);
        QTRY_COMPARE(Section(), QStringLiteral("Capture service not running"));
        QCOMPARE(ServiceTrace(), QByteArrayList({"capture-service no-answer", "capture-service idle",
                                                 "capture-service none"}));
    }

    void statusTexts() {
        const QDateTime now(QDate(2026, 12, 16), QTime(14, 20), QTimeZone("UTC"));
        const qint64 t = now.toSecsSinceEpoch();
        struct Case {
            ServiceStatus status;
            const char* text;
        };
        const Case cases[] = {
            {{ServiceState::Capturing, "X11", t - 60, std::nullopt, ""}, "Capturing (X11), last at 14:19"},
            {{ServiceState::Capturing, "portal", t - 3 * 86400, std::nullopt, ""},
             "Capturing (portal), last at 2026-12-13 14:20"},
            {{ServiceState::Capturing, "", std::nullopt, std::nullopt, ""}, "Capturing"},
            {{ServiceState::Paused, "X11", std::nullopt, t + 900, ""}, "Paused until 14:35"},
            {{ServiceState::Paused, "X11", std::nullopt, std::nullopt, ""}, "Paused"},
            {{ServiceState::Idle, "X11", std::nullopt, std::nullopt, ""}, "Not capturing while you are away"},
            {{ServiceState::Failing, "X11", std::nullopt, std::nullopt, "No screen"},
             "Not capturing: No screen"},
            {{ServiceState::Locked, "X11", std::nullopt, std::nullopt, ""}, "Paused: the screen is locked"},
            {{ServiceState::Waiting, "Wayland", t - 60, std::nullopt, ""}, "Waiting for the desktop portal…"},
            {{ServiceState::Waiting, "Wayland", std::nullopt, std::nullopt,
              "GNOME is asking whether QnView Capture may take screenshots: choose Allow"},
             "GNOME is asking whether QnView Capture may take screenshots: choose Allow"},
            {{ServiceState::Unchanged, "X11", t - 18 * 60, std::nullopt, ""}, "Screen unchanged since 14:02"},
        };
        for (const Case& c : cases)
            QCOMPARE(status::CaptureServiceText(c.status, now), QString::fromUtf8(c.text));
    }
};

QTEST_MAIN(TestCaptureControl)
#include "tst_capture_control.moc"
