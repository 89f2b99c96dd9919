#pragma once
// A stand-in for the capture service on its link's socket, for the viewer's tests: it records each
// connection's request line and answers as told.
#include <QByteArrayList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

// Listens where the viewer looks for the service. Each connection's request line is recorded; the reply is
// `reply` with the request's verb put in for "%1", or nothing when `reply` is empty.
class FakeService : public QObject {
public:
    explicit FakeService(const QString& folder) {
        server_.listen(folder + QStringLiteral("/TKorvexSvr"));
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server_.nextPendingConnection()) {
                peer->setParent(this);
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(peer); });
            }
        });
    }
    bool listening() const { return server_.isListening(); }

    QByteArrayList requests;
    QByteArray reply = "QNLINK 1 STATUS capturing X11 - -\n";

private:
    void answer(QLocalSocket* peer) {
        if (!peer->canReadLine())
            return;
        requests << peer->readLine();
        if (reply.isEmpty())
            return;
        peer->write(reply);
        peer->flush();
        peer->disconnectFromServer();
    }
    QLocalServer server_;
};
