#include "platform/link/capture_service_link.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <utility>

namespace CaptureServiceLink {

namespace {

QString SocketPath(const QString& runtimeFolder) {
    return runtimeFolder + QLatin1Char('/') + QLatin1String(ServerName);
}

} // namespace

Delivery RequestCaptureSetup(const QString& runtimeFolder, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    const auto remaining = [&] { return int(deadline.remainingTime()); };

    QLocalSocket socket;
    socket.connectToServer(SocketPath(runtimeFolder), QIODevice::WriteOnly);
    if (!socket.waitForConnected(remaining()))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Delivery::NotTaken : Delivery::NoService;
    socket.write(SetQnMessage);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!socket.waitForBytesWritten(remaining()))
            break;
    const bool sent = socket.bytesToWrite() == 0;
    socket.abort();
    return sent ? Delivery::Sent : Delivery::NotTaken;
}

Client::Client(const QString& runtimeFolder, QObject* parent)
    : QObject(parent), path_(SocketPath(runtimeFolder)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { fail(Failure::NoAnswer); });
}

Client::~Client() {
    close();
}

void Client::send(const core::link::Request& request) {
    if (socket_ && request.verb == core::link::Verb::State)
        return;
    close();
    request_ = QByteArray::fromStdString(core::link::FormatRequest(request));
    reply_.clear();
    auto* socket = socket_ = new QLocalSocket(this);
    connect(socket, &QLocalSocket::connected, this, [this, socket] { socket->write(request_); });
    connect(socket, &QLocalSocket::readyRead, this, &Client::readReply);
    connect(socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        const bool nobody =
            error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        fail(nobody ? Failure::NoService : Failure::NoAnswer);
    });
    deadline_.start(timeoutMs_);
    socket->connectToServer(path_); // an error may be signalled at once, ending the request here
}

// Takes what has come so far; a whole line ends the request, as does more than a reply may hold.
void Client::readReply() {
    if (!socket_)
        return;
    reply_ += socket_->read(qint64(core::link::MaxReplyBytes) + 1 - reply_.size());
    const qsizetype end = reply_.indexOf('\n');
    if (end < 0) {
        if (reply_.size() > qsizetype(core::link::MaxReplyBytes))
            fail(Failure::NoAnswer);
        return;
    }
    const std::optional<core::link::ServiceStatus> status =
        core::link::ParseReply(std::string_view(reply_.constData(), std::size_t(end + 1)));
    if (!status) {
        fail(Failure::NoAnswer);
        return;
    }
    close();
    emit answered(*status);
}

void Client::fail(Failure failure) {
    if (!socket_)
        return;
    close();
    emit failed(failure);
}

void Client::close() {
    deadline_.stop();
    if (QLocalSocket* socket = std::exchange(socket_, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace CaptureServiceLink
