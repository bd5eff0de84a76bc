#include "backup/remote/remote_client.h"

#include "backup/remote/wire_codec.h"
#include "core/file_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace vatrix::remote {

namespace {

// The archive sent is held whole; larger ones are refused before anything is sent.
constexpr qint64 kMaxUploadBytes = 512LL * 1024 * 1024;

}  // namespace

/// One connection from the connection attempt to the end of the reply.
class RemoteClient::Exchange {
public:
    enum class Phase { Connecting, Sending, Waiting, Receiving, Done };

    Exchange(const ServerAddress &address, const IdentityFields &identity, const ClientLimits &limits,
             QByteArray request)
        : address_(address), identity_(identity), limits_(limits), sender_(std::move(request))
    {
    }

    std::optional<QByteArray> run(QString *error)
    {
        QSslSocket socket;
        socket_ = &socket;
        QTimer wait, ping, block;
        wait.setSingleShot(true);
        block.setSingleShot(true);
        QObject::connect(&wait, &QTimer::timeout, &loop_, [&] {
            fail(phase_ == Phase::Connecting ? kWaitTooLong : transferOr(kNoAnswer));
        });
        QObject::connect(&block, &QTimer::timeout, &loop_, [&] { fail(kTransferError); });
        QObject::connect(&ping, &QTimer::timeout, &loop_, [&] {
            if (pingOutstanding_)
                return fail(transferOr(kNoAnswer));
            pingOutstanding_ = true;
            send(encodePacket(Ping));
        });
        QTimer whole;
        whole.setSingleShot(true);
        QObject::connect(&whole, &QTimer::timeout, &loop_, [&] { fail(kTransferError); });
        waitTimer_ = &wait;
        blockTimer_ = &block;

        QObject::connect(&socket, &QIODevice::readyRead, &loop_, [&] { onBytes(); });
        QObject::connect(&socket, &QAbstractSocket::disconnected, &loop_, [&] { onDisconnected(); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop_, [&](QAbstractSocket::SocketError) {
            if (phase_ == Phase::Connecting)
                fail(tlsError_.isEmpty() ? kNoAnswer : tlsError_);
            else
                onDisconnected();
        });
        auto started = [&] {
            ping.start(limits_.pingMs);
        };
        if (address_.plain) {
            QObject::connect(&socket, &QAbstractSocket::connected, &loop_, started);
            socket.connectToHost(address_.host, address_.port);
        } else {
            if (!address_.pinnedCertificate.isEmpty()) {
                const QList<QSslCertificate> pinned = QSslCertificate::fromData(address_.pinnedCertificate, QSsl::Pem);
                if (pinned.isEmpty()) {
                    *error = QStringLiteral("Certificatul fixat in setari pentru server nu poate fi citit.");
                    return std::nullopt;
                }
                // the office's pinned certificate is the only one trusted for this server
                QSslConfiguration config = socket.sslConfiguration();
                config.setCaCertificates(pinned);
                socket.setSslConfiguration(config);
            }
            QObject::connect(&socket, &QSslSocket::sslErrors, &loop_, [&](const QList<QSslError> &errors) {
                tlsError_ = QStringLiteral("Certificatul serverului nu poate fi verificat: ")
                            + (errors.isEmpty() ? QString() : errors.front().errorString());
            });
            QObject::connect(&socket, &QSslSocket::encrypted, &loop_, started);
            socket.connectToHostEncrypted(address_.host, address_.port);
        }
        wait.start(limits_.waitMs);
        whole.start(int(qMin<qint64>(limits_.transferMs, std::numeric_limits<int>::max())));
        if (phase_ != Phase::Done)
            loop_.exec();
        QObject::disconnect(&socket, nullptr, &loop_, nullptr);
        socket.abort();
        socket_ = nullptr;
        if (!result_)
            *error = error_.isEmpty() ? kTransferError : error_;
        return result_;
    }

    void stop() { fail(kForcedStop); }

private:
    QString transferOr(const QString &otherwise) const
    {
        return phase_ == Phase::Sending || phase_ == Phase::Receiving || phase_ == Phase::Waiting ? kTransferError
                                                                                                 : otherwise;
    }

    void fail(const QString &why)
    {
        if (phase_ == Phase::Done)
            return;
        error_ = why;
        receiver_.reset();
        finish();
    }

    void finish()
    {
        phase_ = Phase::Done;
        loop_.quit();
    }

    void send(const QByteArray &bytes)
    {
        if (socket_ && socket_->write(bytes) != bytes.size())
            fail(kTransferError);
    }

    void onDisconnected()
    {
        if (phase_ == Phase::Done)
            return;
        fail(phase_ == Phase::Connecting ? (tlsError_.isEmpty() ? kNoAnswer : tlsError_) : kTransferError);
    }

    void onBytes()
    {
        reader_.feed(socket_->readAll());
        while (phase_ != Phase::Done) {
            std::optional<Packet> packet = reader_.next();
            if (!packet) {
                if (reader_.failed())
                    fail(transferOr(kNoAnswer));
                return;
            }
            handle(*packet);
        }
    }

    void handle(const Packet &p)
    {
        switch (p.type) {
        case Ping:
            return send(encodePacket(PingAnswer));
        case PingAnswer:
            pingOutstanding_ = false;
            return;
        case IdentityAsked:
            if (phase_ != Phase::Connecting)
                return fail(kTransferError);
            return send(encodePacket(Identity, encodeIdentity(identity_)));
        case IdentityAccepted:
            if (phase_ != Phase::Connecting)
                return fail(kTransferError);
            phase_ = Phase::Sending;
            waitTimer_->stop();
            return send(encodePacket(StreamAnnounce, encodeAnnouncement(sender_.size(), QLatin1String(kRequestDescription))));
        case StreamAccepted:
        case MoreRequest:
            if (phase_ == Phase::Receiving && p.type == StreamAccepted)
                return fail(kTransferError);
            if (phase_ != Phase::Sending)
                return fail(kTransferError);
            if (!sender_.done())
                send(sender_.nextBlock());
            return;
        case StreamComplete:
            if (phase_ != Phase::Sending || !sender_.done())
                return fail(kTransferError);
            phase_ = Phase::Waiting;
            waitTimer_->start(limits_.waitMs);
            return;
        case StreamAnnounce: {
            if (phase_ != Phase::Waiting)
                return fail(kTransferError);
            const auto announced = decodeAnnouncement(p.payload);
            if (!announced || !receiver_.begin(announced->size, limits_.maxReplyBytes)) {
                send(encodePacket(StreamRefused));
                socket_->flush();  // the server hears why before the connection goes
                return fail(kTransferError);
            }
            waitTimer_->stop();
            phase_ = Phase::Receiving;
            send(encodePacket(StreamAccepted));
            blockTimer_->start(limits_.blockWaitMs);
            return checkComplete();
        }
        case StreamBlock:
            if (phase_ != Phase::Receiving || !receiver_.append(p.payload))
                return fail(kTransferError);
            blockTimer_->start(limits_.blockWaitMs);
            if (!receiver_.complete())
                return send(encodePacket(MoreRequest));
            return checkComplete();
        default:
            // refusals, kicks, stops: the exchange ends here
            return fail(phase_ == Phase::Connecting ? kNoAnswer : kTransferError);
        }
    }

    void checkComplete()
    {
        if (!receiver_.complete())
            return;
        send(encodePacket(StreamComplete));
        socket_->flush();
        result_ = receiver_.take();
        blockTimer_->stop();
        finish();
    }

    ServerAddress address_;
    IdentityFields identity_;
    ClientLimits limits_;
    StreamSender sender_;
    StreamReceiver receiver_;
    FrameReader reader_;
    QEventLoop loop_;
    QSslSocket *socket_ = nullptr;
    QTimer *waitTimer_ = nullptr;
    QTimer *blockTimer_ = nullptr;
    Phase phase_ = Phase::Connecting;
    bool pingOutstanding_ = false;
    QString tlsError_;
    QString error_;
    std::optional<QByteArray> result_;
};

RemoteClient::RemoteClient(ServerAddress address, Login login, ClientLimits limits)
    : address_(std::move(address)), login_(std::move(login)), limits_(limits)
{
}

std::optional<Message> RemoteClient::exchange(const Message &request)
{
    error_.clear();
    stopRequested_ = false;
    if (address_.host.isEmpty()) {
        error_ = kNoAddress;
        return std::nullopt;
    }
    if (address_.plain && login_.remembered) {
        error_ = QStringLiteral("Serverul nu ofera o legatura criptata: parola memorata nu se trimite. "
                                "Introduceti parola.");
        return std::nullopt;
    }
    const auto identity = buildIdentity(login_.email, login_.password, login_.uat, login_.county);
    if (!identity) {
        error_ = QStringLiteral("Parola are mai mult de %1 de caractere.").arg(kPasswordWidth);
        return std::nullopt;
    }
    Exchange exchange(address_, *identity, limits_, encodeMessage(request));
    running_ = &exchange;
    const std::optional<QByteArray> reply = exchange.run(&error_);
    running_ = nullptr;
    if (!reply)
        return std::nullopt;
    QString why;
    std::optional<Message> decoded = decodeMessage(*reply, &why);
    if (!decoded)
        error_ = kTransferError;
    return decoded;
}

void RemoteClient::stop()
{
    stopRequested_ = true;
    if (running_)
        running_->stop();
}

std::optional<ReplyInfo> RemoteClient::command(const QStringList &lines, const QList<Attachment> &attachments)
{
    const std::optional<Message> reply = exchange(Message{lines, attachments});
    if (!reply)
        return std::nullopt;
    return interpretReply(*reply);
}

std::optional<ReplyInfo> RemoteClient::login()
{
    return command({QStringLiteral("/INFO")});
}

std::optional<ReplyInfo> RemoteClient::confirmCode(const QString &code)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{1,6}$"));
    const QString trimmed = code.trimmed();
    if (!sixDigits.match(trimmed).hasMatch()) {
        error_ = QStringLiteral("Cod incorect!");
        return std::nullopt;
    }
    return command({QStringLiteral("/CHECKCOD ") + trimmed.rightJustified(6, u'0'), QStringLiteral("/INFO")});
}

std::optional<ReplyInfo> RemoteClient::requestPasswordReset()
{
    return command({QStringLiteral("/EMAIL_PASS")});
}

std::optional<ReplyInfo> RemoteClient::resetPassword(const QString &code, const QString &newPassword)
{
    return command({QStringLiteral("/RESET_PASS ") + code.trimmed() + u' ' + newPassword});
}

std::optional<ReplyInfo> RemoteClient::changePassword(const QString &newPassword)
{
    return command({QStringLiteral("/SET_PASS ") + newPassword});
}

std::optional<ReplyInfo> RemoteClient::store(const QString &archivePath, const QString &note)
{
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Nu pot citi arhiva ") + archivePath + QStringLiteral(": ") + archive.errorString();
        return std::nullopt;
    }
    if (archive.size() > kMaxUploadBytes) {
        error_ = QStringLiteral("Arhiva ") + archivePath + QStringLiteral(" este prea mare pentru server.");
        return std::nullopt;
    }
    const QByteArray bytes = archive.readAll();
    if (bytes.size() != archive.size()) {
        error_ = QStringLiteral("Nu pot citi arhiva ") + archivePath;
        return std::nullopt;
    }
    return command({QStringLiteral("/PUT_FILE ") + noteForStoring(note)}, {Attachment{QStringLiteral("Srv"), bytes}});
}

std::optional<QList<StoredCopy>> RemoteClient::list(const QString &temporaryFolder, ReplyInfo *info)
{
    const QString path = QDir(temporaryFolder).filePath(QStringLiteral("Stoc.dbf"));
    QFile::remove(path);
    std::optional<ReplyInfo> reply = command({QStringLiteral("/GET_STOC")});
    if (!reply)
        return std::nullopt;
    if (info)
        *info = *reply;
    if (reply->wrongPassword)
        return QList<StoredCopy>{};
    for (const Attachment &a : reply->attachments) {
        if (a.name.compare(QLatin1String("Stoc.dbf"), Qt::CaseInsensitive) != 0)
            continue;
        QString why;
        if (!writeFileAtomically(path, a.bytes, &why)) {
            error_ = why;
            return std::nullopt;
        }
        std::optional<QList<StoredCopy>> copies = readCopyList(path, &why);
        QFile::remove(path);
        if (!copies)
            error_ = kTransferError;
        return copies;
    }
    error_ = kTransferError;
    return std::nullopt;
}

bool RemoteClient::remove(qint64 id, ReplyInfo *info)
{
    const QString idText = QString::number(id);
    std::optional<ReplyInfo> reply = command({QStringLiteral("/DEL ") + idText});
    if (!reply)
        return false;
    if (info)
        *info = *reply;
    return !reply->wrongPassword && reply->deleted.contains(idText);
}

std::optional<QString> RemoteClient::fetch(qint64 id, const QString &temporaryFolder, ReplyInfo *info)
{
    const QString idText = QString::number(id);
    const QString path = QDir(temporaryFolder).filePath(idText);
    // a file of that name left from before must never pass for this copy
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        error_ = QStringLiteral("Nu pot sterge fisierul ") + path;
        return std::nullopt;
    }
    std::optional<ReplyInfo> reply = command({QStringLiteral("/GET_FILE ") + idText});
    if (!reply)
        return std::nullopt;
    if (info)
        *info = *reply;
    if (reply->wrongPassword)
        return std::nullopt;
    for (const Attachment &a : reply->attachments) {
        if (a.name != idText)
            continue;
        QString why;
        if (!writeFileAtomically(path, a.bytes, &why)) {
            error_ = why;
            return std::nullopt;
        }
        return path;
    }
    error_ = reply->serverMessages.isEmpty() ? kTransferError : reply->serverMessages.join(u'\r');
    return std::nullopt;
}

QString hostFromAddressFile(const QByteArray &text)
{
    const QString trimmed = QString::fromLatin1(text).trimmed();
    const QStringList lines = trimmed.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    qsizetype counted = 0;
    for (const QString &line : lines)
        counted += line.size() + 2;
    if (trimmed.isEmpty() || counted <= 6 || counted > 20)
        return {};
    return lines.front().trimmed();
}

}  // namespace vatrix::remote
