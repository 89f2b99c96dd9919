#pragma once
// CaptureServiceLink: what the viewer sends to the capture service. The service listens on the local
// socket "TKorvexSvr" in the user's runtime folder; each connection carries one request line (see
// core/capture_link.h): the set-up line, sent and left, or a versioned request, which is answered with
// the service's state.
#include "core/capture_link.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;

namespace CaptureServiceLink {

inline constexpr const char* ServerName = "TKorvexSvr";
inline constexpr const char* SetQnMessage = "WM_KORVEXSETQN 0 0\n";
inline constexpr int WaitMs = 2000;

enum class Delivery {
    Sent,      // the whole line was handed over
    NoService, // nothing listens
    NotTaken,  // a listener did not take the connection or the line in time
};

// Asks the capture service to let the user configure capturing. No listener means no service: nothing is
// sent. A listener that does not take the connection or the line within `waitMs` is dropped.
Delivery RequestCaptureSetup(const QString& runtimeFolder, int waitMs = WaitMs);

// Asks the running service for its state, or to pause or resume, without ever waiting: the answer comes
// as a signal. One request at a time, each answered within timeout() or given up.
class Client : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        NoService, // nothing listens
        NoAnswer,  // a listener did not answer in time, or not with a state
    };

    explicit Client(const QString& runtimeFolder, QObject* parent = nullptr);
    ~Client() override;

    // Sends `request`. A state request while another one is under way is left out; any other request
    // takes the place of the one under way.
    void send(const core::link::Request& request);
    bool busy() const { return socket_ != nullptr; }

    int timeout() const { return timeoutMs_; }
    void setTimeout(int ms) { timeoutMs_ = ms; }

signals:
    void answered(const core::link::ServiceStatus& status);
    void failed(CaptureServiceLink::Client::Failure failure);

private:
    void readReply();
    void fail(Failure failure);
    void close();

    QString path_;
    QLocalSocket* socket_ = nullptr;
    QByteArray request_;
    QByteArray reply_;
    QTimer deadline_;
    int timeoutMs_ = WaitMs;
};

} // namespace CaptureServiceLink
