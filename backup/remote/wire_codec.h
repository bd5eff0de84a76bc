#pragma once
// The framing of the remote-backup exchange, without sockets or widgets: packets of
// (length = payload + 8, type, payload), all integers 32-bit little-endian; the strings of the
// identity; the identity itself; and the two halves of a stream sent in blocks. The client and
// vatrix-server both speak through this, and both treat what arrives as hostile: every length
// is checked against a bound before anything is kept.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vatrix::remote {

/// Packet types of the exchange.
enum PacketType : qint32 {
    MoreRequest = 1,       ///< the receiver wants the next block
    StreamAnnounce = 2,    ///< stream size, then a description text
    StreamRefused = 4,
    StreamAccepted = 5,
    ReceivingStopped = 6,
    SendingStopped = 7,
    Ping = 9,
    PingAnswer = 10,
    Identity = 11,         ///< user name, then room
    IdentityAsked = 12,
    DisconnectAll = 13,
    DisconnectYou = 14,
    KickedOut = 15,
    NameInUse = 16,
    NotLetIn = 17,
    IdentityAccepted = 18,
    StreamBlock = 19,
    StreamComplete = 20,
};

/// The largest block of a stream.
inline constexpr int kBlockSize = 65535;
/// The largest payload of any packet: a full block, or an identity / announcement with room.
inline constexpr int kMaxPayload = kBlockSize;
/// The description with which a request is announced: the word trimit in double quotes.
inline constexpr char kRequestDescription[] = "\"trimit\"";

struct Packet {
    qint32 type = 0;
    QByteArray payload;
};

/// One packet as it goes on the wire.
QByteArray encodePacket(qint32 type, const QByteArray &payload = {});

/// Cuts packets out of the bytes of a connection as they arrive. A length below 8, a payload
/// above kMaxPayload or an unknown type makes the reader fail for good: a peer that sends
/// that is not talked to any further.
class FrameReader {
public:
    void feed(const QByteArray &bytes);
    /// The next whole packet, or nullopt when more bytes are needed or the stream is bad
    /// (failed() tells which).
    std::optional<Packet> next();
    bool failed() const { return !error_.isEmpty(); }
    const QString &errorString() const { return error_; }
    /// Bytes held that do not yet make a packet.
    qsizetype pending() const { return buffer_.size() - offset_; }

private:
    QByteArray buffer_;
    qsizetype offset_ = 0;
    QString error_;
};

/// A string of the identity: type byte 6, a length byte, the bytes; longer than 255 bytes:
/// type byte 12, a 32-bit length, the bytes. Texts travel as UTF-8.
QByteArray encodeString(const QString &text);
/// Reads the strings of a payload, at most `maxCount`, each at most `maxLength` bytes. Nullopt
/// when the payload is not exactly such strings.
std::optional<QStringList> decodeStrings(const QByteArray &payload, int maxCount, int maxLength);

/// The stream announcement: size, then the description.
QByteArray encodeAnnouncement(quint32 size, const QString &description);
struct Announcement {
    quint32 size = 0;
    QString description;
};
std::optional<Announcement> decodeAnnouncement(const QByteArray &payload);

/// The product number that begins every user name.
inline constexpr char kProductPrefix[] = "094";
/// The room's password part: the password padded with blanks to this many characters.
inline constexpr int kPasswordWidth = 40;
inline constexpr int kRoomWidth = 140;

/// What the client says who it is.
struct IdentityFields {
    QString userName;  ///< "094" + e-mail
    QString room;      ///< password padded to 40, then the cleaned "UAT/county", padded to 140
};
/// Nullopt when the password does not fit its 40 characters.
std::optional<IdentityFields> buildIdentity(const QString &email, const QString &password, const QString &uat,
                                            const QString &county);
QByteArray encodeIdentity(const IdentityFields &identity);

/// The identity as the server reads it.
struct Credentials {
    QString email;
    QString password;
    QString office;  ///< "UAT/county"
};
/// Nullopt when the payload is not two strings, the user name lacks the product number or the
/// room is shorter than the password's width.
std::optional<Credentials> decodeIdentity(const QByteArray &payload);

/// The sending half of a stream: the blocks of `bytes`, one per "more".
class StreamSender {
public:
    explicit StreamSender(QByteArray bytes = {}) : bytes_(std::move(bytes)) {}
    quint32 size() const { return quint32(bytes_.size()); }
    bool done() const { return sent_ >= bytes_.size(); }
    qsizetype sent() const { return sent_; }
    /// The next block packet; empty when everything has been sent.
    QByteArray nextBlock();

private:
    QByteArray bytes_;
    qsizetype sent_ = 0;
};

/// The receiving half: refuses an announcement above `maxSize` and any byte beyond the
/// announced size.
class StreamReceiver {
public:
    /// False (nothing kept) when `size` is above `maxSize`.
    bool begin(quint32 size, quint32 maxSize);
    /// False when the block brings more than was announced.
    bool append(const QByteArray &block);
    bool active() const { return active_; }
    bool complete() const { return active_ && quint32(bytes_.size()) == expected_; }
    quint32 expected() const { return expected_; }
    qsizetype received() const { return bytes_.size(); }
    /// The whole stream; the receiver is idle afterwards.
    QByteArray take();
    void reset();

private:
    QByteArray bytes_;
    quint32 expected_ = 0;
    bool active_ = false;
};

}  // namespace vatrix::remote
