#pragma once
// The client of the remote backup service, without widgets: one exchange per command (connect,
// identity, the request sent as a stream in blocks, the reply received likewise, disconnect),
// waiting in a local event loop so that both the window and vatrix-cli can call it. The framing
// runs inside TLS; the server's certificate is checked against the system's authorities, or is
// the one the office pinned. Plain TCP only for a server named as such, and then never with a
// remembered password.

#include "backup/remote/copy_list.h"
#include "backup/remote/message_file.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vatrix::remote {

inline constexpr quint16 kDefaultPort = 1235;

struct ServerAddress {
    QString host;
    quint16 port = kDefaultPort;
    /// The server offers no TLS (a setting names it so).
    bool plain = false;
    /// PEM of the one certificate the server must show; empty: the system's authorities decide.
    QByteArray pinnedCertificate;
};

struct ClientLimits {
    int waitMs = 60000;        ///< for the connection and the identity, and for the reply to begin
    int pingMs = 30000;        ///< a ping unanswered by the next one ends the exchange
    int blockWaitMs = 60000;   ///< the longest pause between two blocks
    qint64 transferMs = 30LL * 60 * 1000;  ///< the whole exchange, however steadily it trickles
    quint32 maxReplyBytes = 512u * 1024 * 1024;
};

struct Login {
    QString email;
    QString password;
    QString uat;
    QString county;
    /// The password came from the remembered login: it never goes over plain TCP.
    bool remembered = false;
};

// The texts of failures, as the user reads them.
inline const QString kNoAddress = QStringLiteral("Nu aveti internet!");
inline const QString kNoAnswer = QStringLiteral("Serverul nu raspunde!");
inline const QString kWaitTooLong = QStringLiteral("Timp de asteptare prea mare!");
inline const QString kTransferError = QStringLiteral("Eroare la transmisie.");
inline const QString kForcedStop = QStringLiteral("Oprire fortata.");

class RemoteClient {
public:
    RemoteClient(ServerAddress address, Login login, ClientLimits limits = {});

    /// One exchange: the request goes, the reply comes back decoded. Nullopt with
    /// errorString() set on any failure (one of the texts above, or why the TLS check failed).
    std::optional<Message> exchange(const Message &request);
    /// Ends an exchange under way ("Oprire fortata."); callable from a handler of its loop.
    void stop();
    const QString &errorString() const { return error_; }

    // The commands. Each answers nullopt when the exchange failed; a reply that says "wrong
    // password" is a reply (ReplyInfo::wrongPassword).
    std::optional<ReplyInfo> login();
    /// Confirms the e-mail address with the six-digit code it received.
    std::optional<ReplyInfo> confirmCode(const QString &code);
    /// Asks for a one-time code that lets a new password be set (no login needed).
    std::optional<ReplyInfo> requestPasswordReset();
    /// Sets a new password with the one-time code (no login needed).
    std::optional<ReplyInfo> resetPassword(const QString &code, const QString &newPassword);
    std::optional<ReplyInfo> changePassword(const QString &newPassword);
    /// Stores the archive at `archivePath` with `note` (see noteForStoring).
    std::optional<ReplyInfo> store(const QString &archivePath, const QString &note);
    /// The stored copies; the listing goes through temporaryFolder/Stoc.dbf, removed afterwards.
    std::optional<QList<StoredCopy>> list(const QString &temporaryFolder, ReplyInfo *info = nullptr);
    /// True only when the server confirms the copy gone.
    bool remove(qint64 id, ReplyInfo *info = nullptr);
    /// Fetches a copy into temporaryFolder/<id> and answers that path. A file of that name
    /// already there is removed first, so only what this reply attached can be used.
    std::optional<QString> fetch(qint64 id, const QString &temporaryFolder, ReplyInfo *info = nullptr);

private:
    std::optional<ReplyInfo> command(const QStringList &lines, const QList<Attachment> &attachments = {});

    ServerAddress address_;
    Login login_;
    ClientLimits limits_;
    QString error_;
    bool stopRequested_ = false;
    class Exchange;
    Exchange *running_ = nullptr;
};

/// The server's host from the text of the address file: the first line of the trimmed text,
/// when the trimmed text, counted with CR LF after each of its lines, is longer than 6 and at
/// most 20 characters. Empty otherwise.
QString hostFromAddressFile(const QByteArray &text);

}  // namespace vatrix::remote
