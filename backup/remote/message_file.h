#pragma once
// The request and reply "files" of the remote-backup exchange: text lines ended by CR LF (the
// commands), one "#ATTACH name : size" line per attached file, "/END", then the attached bytes
// in the order of their lines. Reading is strict: the attachments must add up exactly to the
// bytes after "/END", every size and count is bounded and every name is reduced to a plain
// file name, so that neither side can be made to write outside its folder or to keep bytes
// that nobody listed.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vatrix::remote {

/// Bounds of one message.
inline constexpr int kMaxLineLength = 2048;
inline constexpr int kMaxLines = 64;
inline constexpr int kMaxAttachments = 8;
/// The longest value a reply line carries to the user.
inline constexpr int kMaxValueLength = 1000;

struct Attachment {
    QString name;
    QByteArray bytes;
};

struct Message {
    QStringList lines;  ///< the command lines, without "#ATTACH" and "/END"
    QList<Attachment> attachments;
};

/// The bytes of a message: its lines, the attachment lines, "/END", the attached bytes.
QByteArray encodeMessage(const Message &message);

/// Reads a message; nullopt with *error set when it breaks the layout or a bound.
std::optional<Message> decodeMessage(const QByteArray &bytes, QString *error);

/// The last path component of a name sent by the other side ("a/b\\c:d" -> "d"), made a
/// plain file name; empty for a name that reduces to nothing usable ("..", "").
QString attachmentFileName(const QString &name);

/// A reply line split as the client reads it: command = the text before the first blank,
/// trimmed and in upper case; value = the rest, trimmed, at most kMaxValueLength characters.
struct ReplyLine {
    QString command;
    QString value;
};
ReplyLine splitReplyLine(const QString &line);

/// What a reply tells the client.
struct ReplyInfo {
    bool wrongPassword = false;     ///< "/PASS NO": nothing after it is read
    bool codeNotConfirmed = false;  ///< "/CODCONF NO"
    bool sawCodeLine = false;
    QString creationDate;           ///< "/DATAIN"
    QStringList serverMessages;     ///< "/MSG_DLG" values
    QStringList deleted;            ///< "/DELETED" values: copies the server confirms gone
    QStringList stored;             ///< "/STORED" values: the numbers of the copies it kept
    QList<Attachment> attachments;  ///< none when the password was wrong
};
ReplyInfo interpretReply(const Message &reply);

}  // namespace vatrix::remote
