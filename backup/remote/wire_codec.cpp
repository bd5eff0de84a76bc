#include "backup/remote/wire_codec.h"

#include "core/text/formats.h"

#include <QtEndian>

namespace vatrix::remote {

namespace {

void appendInt(QByteArray *out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out->append(bytes, 4);
}

quint32 readInt(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

bool knownType(qint32 type)
{
    switch (type) {
    case MoreRequest: case StreamAnnounce: case StreamRefused: case StreamAccepted: case ReceivingStopped:
    case SendingStopped: case Ping: case PingAnswer: case Identity: case IdentityAsked: case DisconnectAll:
    case DisconnectYou: case KickedOut: case NameInUse: case NotLetIn: case IdentityAccepted: case StreamBlock:
    case StreamComplete:
        return true;
    default:
        return false;
    }
}

constexpr char kShortString = 6;
constexpr char kLongString = 12;

}  // namespace

QByteArray encodePacket(qint32 type, const QByteArray &payload)
{
    Q_ASSERT(payload.size() <= kMaxPayload);
    QByteArray out;
    out.reserve(payload.size() + 8);
    appendInt(&out, quint32(payload.size() + 8));
    appendInt(&out, quint32(type));
    out.append(payload);
    return out;
}

void FrameReader::feed(const QByteArray &bytes)
{
    if (failed())
        return;
    // drop what was already cut out before the buffer grows again
    if (offset_ > 0 && offset_ >= buffer_.size() / 2) {
        buffer_.remove(0, offset_);
        offset_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<Packet> FrameReader::next()
{
    if (failed() || pending() < 8)
        return std::nullopt;
    const char *at = buffer_.constData() + offset_;
    const quint32 length = readInt(at);
    const qint32 type = qint32(readInt(at + 4));
    if (length < 8 || length - 8 > quint32(kMaxPayload)) {
        error_ = QStringLiteral("lungime de pachet gresita (%1)").arg(length);
        return std::nullopt;
    }
    if (!knownType(type)) {
        error_ = QStringLiteral("tip de pachet necunoscut (%1)").arg(type);
        return std::nullopt;
    }
    if (pending() < qsizetype(length))
        return std::nullopt;
    Packet packet{type, QByteArray(at + 8, qsizetype(length - 8))};
    offset_ += length;
    return packet;
}

QByteArray encodeString(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    if (bytes.size() <= 255) {
        out.append(kShortString);
        out.append(char(bytes.size()));
    } else {
        out.append(kLongString);
        appendInt(&out, quint32(bytes.size()));
    }
    out.append(bytes);
    return out;
}

std::optional<QStringList> decodeStrings(const QByteArray &payload, int maxCount, int maxLength)
{
    QStringList strings;
    qsizetype at = 0;
    while (at < payload.size()) {
        if (strings.size() >= maxCount)
            return std::nullopt;
        const char kind = payload[at++];
        qsizetype length = 0;
        if (kind == kShortString) {
            if (at + 1 > payload.size())
                return std::nullopt;
            length = quint8(payload[at]);
            at += 1;
        } else if (kind == kLongString) {
            if (at + 4 > payload.size())
                return std::nullopt;
            const quint32 declared = readInt(payload.constData() + at);
            at += 4;
            if (declared > quint32(maxLength))
                return std::nullopt;
            length = qsizetype(declared);
        } else {
            return std::nullopt;
        }
        if (length > maxLength || length > payload.size() - at)
            return std::nullopt;
        strings.append(QString::fromUtf8(payload.constData() + at, length));
        at += length;
    }
    return strings;
}

QByteArray encodeAnnouncement(quint32 size, const QString &description)
{
    QByteArray out;
    appendInt(&out, size);
    out.append(encodeString(description));
    return out;
}

std::optional<Announcement> decodeAnnouncement(const QByteArray &payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    const auto strings = decodeStrings(payload.mid(4), 1, 255);
    if (!strings || strings->size() != 1)
        return std::nullopt;
    return Announcement{readInt(payload.constData()), strings->front()};
}

std::optional<IdentityFields> buildIdentity(const QString &email, const QString &password, const QString &uat,
                                            const QString &county)
{
    if (password.size() > kPasswordWidth)
        return std::nullopt;
    IdentityFields identity;
    identity.userName = QLatin1String(kProductPrefix) + email;
    identity.room = (password.leftJustified(kPasswordWidth, u' ')
                     + text::cleanText(QString(uat + u'/' + county)))
                        .leftJustified(kRoomWidth, u' ');
    return identity;
}

QByteArray encodeIdentity(const IdentityFields &identity)
{
    return encodeString(identity.userName) + encodeString(identity.room);
}

std::optional<Credentials> decodeIdentity(const QByteArray &payload)
{
    const auto strings = decodeStrings(payload, 2, 1024);
    if (!strings || strings->size() != 2)
        return std::nullopt;
    const QString &userName = strings->at(0);
    const QString &room = strings->at(1);
    if (!userName.startsWith(QLatin1String(kProductPrefix)) || room.size() < kPasswordWidth)
        return std::nullopt;
    Credentials credentials;
    credentials.email = userName.mid(3).trimmed();
    // the padding is blanks only; a password's own trailing blanks cannot be told from it
    QString password = room.left(kPasswordWidth);
    while (password.endsWith(u' '))
        password.chop(1);
    credentials.password = password;
    credentials.office = room.mid(kPasswordWidth).trimmed();
    return credentials;
}

QByteArray StreamSender::nextBlock()
{
    if (done())
        return {};
    const qsizetype length = qMin<qsizetype>(kBlockSize, bytes_.size() - sent_);
    QByteArray packet = encodePacket(StreamBlock, bytes_.mid(sent_, length));
    sent_ += length;
    return packet;
}

bool StreamReceiver::begin(quint32 size, quint32 maxSize)
{
    reset();
    if (size > maxSize)
        return false;
    expected_ = size;
    active_ = true;
    return true;
}

bool StreamReceiver::append(const QByteArray &block)
{
    if (!active_ || quint64(bytes_.size()) + quint64(block.size()) > expected_)
        return false;
    bytes_.append(block);
    return true;
}

QByteArray StreamReceiver::take()
{
    QByteArray out = std::move(bytes_);
    reset();
    return out;
}

void StreamReceiver::reset()
{
    bytes_.clear();
    expected_ = 0;
    active_ = false;
}

}  // namespace vatrix::remote
