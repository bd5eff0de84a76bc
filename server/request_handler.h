#pragma once
// The server side of every request of the remote backup service, without sockets: it takes the
// identity and the request bytes of one exchange and answers the reply bytes. Whoever is not
// logged in gets nothing but the answer to "/INFO" (which creates an unconfirmed account) and
// the two password-reset requests; an account sees only its own copies.

#include "backup/remote/message_file.h"
#include "backup/remote/wire_codec.h"
#include "server/account_store.h"
#include "server/code_delivery.h"
#include "server/copy_storage.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>

namespace vatrix::server {

struct ServerPolicy {
    qint64 maxRequestBytes = 256LL * 1024 * 1024;
    qint64 quotaBytes = 2LL * 1024 * 1024 * 1024;  ///< per account
    int maxCopies = 500;                            ///< per account
    int unconfirmedDays = 7;                        ///< an account never confirmed goes after this
    int resetCodeMinutes = 60;
    int minPasswordLength = 6;
    // guesses allowed in a window of rateWindowMinutes
    int passwordFailures = 5;
    int codeFailures = 5;
    int resetRequests = 3;       ///< "/EMAIL_PASS" per address
    int requestsPerPeer = 20;    ///< "/EMAIL_PASS" and new accounts per network address
    int rateWindowMinutes = 15;
};

/// Counts attempts per key within a sliding window of the program's clock.
class RateLimiter {
public:
    /// True when fewer than `limit` attempts of `key` fall in the last `windowMinutes`.
    bool allows(const QString &key, int limit, int windowMinutes);
    void record(const QString &key);

private:
    QHash<QString, QList<QDateTime>> attempts_;
};

class RequestHandler {
public:
    RequestHandler(AccountStore &accounts, CopyStorage &storage, const CodeDelivery &delivery, ServerPolicy policy,
                   std::function<void(const QString &)> log = {});

    /// The reply to one request of `credentials` coming from `peer`.
    QByteArray handle(const remote::Credentials &credentials, const QString &peer, const QByteArray &request);

    const ServerPolicy &policy() const { return policy_; }

private:
    using Lines = QStringList;
    QByteArray reply(const Lines &lines, const QList<remote::Attachment> &attachments = {}) const;
    QByteArray requestReset(const QString &email, const QString &peer);
    QByteArray resetPassword(const QString &email, const QString &value);
    QByteArray newAccount(const remote::Credentials &credentials, const QString &peer);
    void runCommand(Account &account, const remote::ReplyLine &line, const remote::Message &request, Lines *out,
                    QList<remote::Attachment> *attachments);
    void storeCopy(const Account &account, const QString &note, const remote::Message &request, Lines *out);
    void listCopies(const Account &account, Lines *out, QList<remote::Attachment> *attachments);
    void log(const QString &text) const;

    AccountStore &accounts_;
    CopyStorage &storage_;
    const CodeDelivery &delivery_;
    ServerPolicy policy_;
    std::function<void(const QString &)> log_;
    RateLimiter limiter_;
};

/// A fresh six-digit code.
QString newCode();

}  // namespace vatrix::server
