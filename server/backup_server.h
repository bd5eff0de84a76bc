#pragma once
// vatrix-server's listening side of the remote backup service: one Connection per client speaks
// the framing (identity, the request received in blocks, the reply sent in blocks, pings), with
// time limits for every step and for the whole connection, and hands the request to the
// RequestHandler.

#include "backup/remote/wire_codec.h"
#include "server/request_handler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace vatrix::server {

struct ConnectionLimits {
    int stepMs = 60000;               ///< the longest silence of a client in any step
    qint64 connectionMs = 60LL * 60 * 1000;  ///< the whole connection
    int maxConnections = 200;
    /// Request bytes all connections together may have announced and not yet finished with: a
    /// request is held whole in memory, so many large ones at once are refused, not swapped.
    qint64 maxInFlightBytes = 2LL * 1024 * 1024 * 1024;
};

/// The bytes the server's connections hold now, shared by them.
struct InFlight {
    qint64 bytes = 0;
};

class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket *socket, RequestHandler &handler, const ConnectionLimits &limits, InFlight &inFlight,
               std::function<void(const QString &)> log, QObject *parent);

signals:
    void finished();

private:
    enum class Step { Identity, Announce, Request, Reply, Done };
    void onBytes();
    void handle(const remote::Packet &packet);
    void answer();
    void send(const QByteArray &bytes);
    void close(const QString &why);

    QTcpSocket *socket_;
    RequestHandler &handler_;
    ConnectionLimits limits_;
    InFlight &inFlight_;
    qint64 reserved_ = 0;  // this connection's part of inFlight_
    std::function<void(const QString &)> log_;
    remote::FrameReader reader_;
    remote::StreamReceiver request_;
    remote::StreamSender reply_;
    std::optional<remote::Credentials> credentials_;
    QString peer_;
    Step step_ = Step::Identity;
    QTimer stepTimer_;
    QTimer lifeTimer_;
};

class BackupServer : public QObject {
    Q_OBJECT
public:
    /// `tls` empty (no certificate): plain TCP, for a server that offers no TLS.
    BackupServer(RequestHandler &handler, ConnectionLimits limits, std::optional<QSslConfiguration> tls,
                 std::function<void(const QString &)> log, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    void accept();

    RequestHandler &handler_;
    ConnectionLimits limits_;
    std::unique_ptr<QTcpServer> server_;
    std::function<void(const QString &)> log_;
    int open_ = 0;
    InFlight inFlight_;
};

}  // namespace vatrix::server
