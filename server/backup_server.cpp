#include "server/backup_server.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

namespace vatrix::server {

using namespace remote;

Connection::Connection(QTcpSocket *socket, RequestHandler &handler, const ConnectionLimits &limits,
                       InFlight &inFlight, std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), socket_(socket), handler_(handler), limits_(limits), inFlight_(inFlight), log_(std::move(log))
{
    socket_->setParent(this);
    peer_ = socket_->peerAddress().toString();
    stepTimer_.setSingleShot(true);
    lifeTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, [this] { close(QStringLiteral("timp de asteptare depasit")); });
    connect(&lifeTimer_, &QTimer::timeout, this, [this] { close(QStringLiteral("conexiune prea lunga")); });
    connect(socket_, &QIODevice::readyRead, this, &Connection::onBytes);
    connect(socket_, &QAbstractSocket::disconnected, this, [this] { close({}); });
    stepTimer_.start(limits_.stepMs);
    lifeTimer_.start(int(qMin<qint64>(limits_.connectionMs, std::numeric_limits<int>::max())));
    send(encodePacket(IdentityAsked));
}

void Connection::send(const QByteArray &bytes)
{
    if (step_ != Step::Done)
        socket_->write(bytes);
}

void Connection::close(const QString &why)
{
    if (step_ == Step::Done)
        return;
    if (!why.isEmpty() && log_)
        log_(peer_ + QStringLiteral(": conexiune inchisa, ") + why);
    step_ = Step::Done;
    inFlight_.bytes -= reserved_;
    reserved_ = 0;
    stepTimer_.stop();
    lifeTimer_.stop();
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    emit finished();
    deleteLater();
}

void Connection::onBytes()
{
    reader_.feed(socket_->readAll());
    while (step_ != Step::Done) {
        const std::optional<Packet> packet = reader_.next();
        if (!packet) {
            if (reader_.failed())
                close(reader_.errorString());
            return;
        }
        stepTimer_.start(limits_.stepMs);
        handle(*packet);
    }
}

void Connection::handle(const Packet &p)
{
    switch (p.type) {
    case Ping:
        return send(encodePacket(PingAnswer));
    case PingAnswer:
        return;
    case Identity:
        if (step_ != Step::Identity || !(credentials_ = decodeIdentity(p.payload))) {
            send(encodePacket(NotLetIn));
            return close(QStringLiteral("identitate gresita"));
        }
        step_ = Step::Announce;
        return send(encodePacket(IdentityAccepted));
    case StreamAnnounce: {
        const auto announced = decodeAnnouncement(p.payload);
        if (step_ != Step::Announce || !announced
            || !request_.begin(announced->size, quint32(qMin<qint64>(handler_.policy().maxRequestBytes, UINT32_MAX)))) {
            send(encodePacket(StreamRefused));
            return close(QStringLiteral("cerere refuzata"));
        }
        if (inFlight_.bytes + announced->size > limits_.maxInFlightBytes) {
            send(encodePacket(StreamRefused));
            socket_->flush();
            return close(QStringLiteral("prea multe cereri mari deodata"));
        }
        reserved_ = announced->size;
        inFlight_.bytes += reserved_;
        step_ = Step::Request;
        send(encodePacket(StreamAccepted));
        if (request_.complete())
            answer();
        return;
    }
    case StreamBlock:
        if (step_ != Step::Request || !request_.append(p.payload))
            return close(QStringLiteral("bloc nepotrivit"));
        if (request_.complete())
            return answer();
        return send(encodePacket(MoreRequest));
    case StreamAccepted:
    case MoreRequest:
        if (step_ != Step::Reply)
            return close(QStringLiteral("pachet nepotrivit"));
        if (!reply_.done())
            send(reply_.nextBlock());
        return;
    case StreamComplete:
        if (step_ != Step::Reply || !reply_.done())
            return close(QStringLiteral("pachet nepotrivit"));
        return close({});
    default:
        return close(QStringLiteral("pachet nepotrivit"));
    }
}

void Connection::answer()
{
    send(encodePacket(StreamComplete));
    const QByteArray reply = handler_.handle(*credentials_, peer_, request_.take());
    step_ = Step::Reply;
    reply_ = StreamSender(reply);
    send(encodePacket(StreamAnnounce, encodeAnnouncement(reply_.size(), QStringLiteral("raspuns"))));
}

BackupServer::BackupServer(RequestHandler &handler, ConnectionLimits limits, std::optional<QSslConfiguration> tls,
                           std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), handler_(handler), limits_(limits), log_(std::move(log))
{
    if (tls) {
        auto ssl = std::make_unique<QSslServer>();
        ssl->setSslConfiguration(*tls);
        ssl->setHandshakeTimeout(limits_.stepMs);
        connect(ssl.get(), &QSslServer::errorOccurred, this, [this](QSslSocket *, QAbstractSocket::SocketError) {
            if (log_)
                log_(QStringLiteral("eroare TLS la o conexiune"));
        });
        server_ = std::move(ssl);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    server_->setMaxPendingConnections(limits_.maxConnections);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &BackupServer::accept);
}

bool BackupServer::listen(const QHostAddress &address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 BackupServer::port() const
{
    return server_->serverPort();
}

QString BackupServer::errorString() const
{
    return server_->errorString();
}

void BackupServer::accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        if (open_ >= limits_.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        auto *connection = new Connection(socket, handler_, limits_, inFlight_, log_, this);
        connect(connection, &Connection::finished, this, [this] { --open_; });
    }
}

}  // namespace vatrix::server
