#include "server/request_handler.h"

#include "backup/remote/copy_list.h"
#include "core/password.h"
#include "core/text/clock.h"
#include "core/text/formats.h"
#include "core/validators/codes.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace vatrix::server {

using remote::Attachment;
using remote::Message;
using remote::ReplyLine;

namespace {

const QString kResetAnswer = QStringLiteral(
    "Daca adresa are cont pe acest server, am trimis pe ea un cod cu care puteti pune o parola noua.");
const QString kTooMany = QStringLiteral("Prea multe incercari. Reincercati mai tarziu.");

QString msg(const QString &text)
{
    return QStringLiteral("/MSG_DLG ") + text;
}

bool sameCode(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return !x.isEmpty() && x.size() == y.size() && sodium_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

// An address that can be an account's name: also never one that a mail command could take
// for an option.
bool usableEmail(const QString &email)
{
    return validators::CheckEmail(email) && !email.startsWith(u'-') && email.size() <= 100;
}

std::optional<qint64> copyId(const QString &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(value).hasMatch())
        return std::nullopt;
    return value.toLongLong();
}

}  // namespace

bool RateLimiter::allows(const QString &key, int limit, int windowMinutes)
{
    const QDateTime since = vatrix::clock::now().addSecs(-60LL * windowMinutes);
    QList<QDateTime> &list = attempts_[key];
    list.removeIf([&](const QDateTime &t) { return t <= since; });
    if (list.isEmpty())
        attempts_.remove(key);
    return attempts_.value(key).size() < limit;
}

void RateLimiter::record(const QString &key)
{
    attempts_[key].append(vatrix::clock::now());
}

QString newCode()
{
    return QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
}

RequestHandler::RequestHandler(AccountStore &accounts, CopyStorage &storage, const CodeDelivery &delivery,
                               ServerPolicy policy, std::function<void(const QString &)> log)
    : accounts_(accounts), storage_(storage), delivery_(delivery), policy_(policy), log_(std::move(log))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");  // no codes without its random numbers
}

void RequestHandler::log(const QString &text) const
{
    if (log_)
        log_(text);
}

QByteArray RequestHandler::reply(const Lines &lines, const QList<Attachment> &attachments) const
{
    return remote::encodeMessage(Message{lines, attachments});
}

QByteArray RequestHandler::handle(const remote::Credentials &credentials, const QString &peer, const QByteArray &request)
{
    const QDateTime now = vatrix::clock::now();
    accounts_.removeUnconfirmedBefore(now.addDays(-policy_.unconfirmedDays));

    QString why;
    const std::optional<Message> message = remote::decodeMessage(request, &why);
    if (!message || message->lines.isEmpty()) {
        log(QStringLiteral("%1: cerere gresita (%2)").arg(peer, why));
        return reply({msg(QStringLiteral("Cererea nu poate fi citita."))});
    }
    const QString email = credentials.email;
    const ReplyLine first = remote::splitReplyLine(message->lines.front());
    log(QStringLiteral("%1 %2: %3").arg(peer, email, first.command));

    if (first.command == QLatin1String("/EMAIL_PASS"))
        return requestReset(email, peer);
    if (first.command == QLatin1String("/RESET_PASS"))
        return resetPassword(email, first.value);

    if (!usableEmail(email))
        return reply({msg(QStringLiteral("Adresa de e-mail nu este buna.")), QStringLiteral("/PASS NO")});
    std::optional<Account> account = accounts_.find(email);
    if (!account) {
        bool asksInfo = false;
        for (const QString &line : message->lines)
            asksInfo = asksInfo || remote::splitReplyLine(line).command == QLatin1String("/INFO");
        if (asksInfo && message->lines.size() == 1)
            return newAccount(credentials, peer);
        return reply({QStringLiteral("/PASS NO")});
    }
    const QString passwordKey = QStringLiteral("pass:") + email.toLower();
    if (!limiter_.allows(passwordKey, policy_.passwordFailures, policy_.rateWindowMinutes))
        return reply({msg(kTooMany), QStringLiteral("/PASS NO")});
    if (!verifyPassword(credentials.password, account->passwordHash)) {
        limiter_.record(passwordKey);
        log(QStringLiteral("%1 %2: parola gresita").arg(peer, email));
        return reply({QStringLiteral("/PASS NO")});
    }

    Lines out;
    QList<Attachment> attachments;
    for (const QString &text : message->lines)
        runCommand(*account, remote::splitReplyLine(text), *message, &out, &attachments);
    return reply(out, attachments);
}

QByteArray RequestHandler::newAccount(const remote::Credentials &credentials, const QString &peer)
{
    const QString peerKey = QStringLiteral("peer:") + peer;
    if (!limiter_.allows(peerKey, policy_.requestsPerPeer, policy_.rateWindowMinutes))
        return reply({msg(kTooMany), QStringLiteral("/PASS NO")});
    limiter_.record(peerKey);
    if (credentials.password.size() < policy_.minPasswordLength)
        return reply({msg(QStringLiteral("Parola trebuie sa aiba cel putin %1 caractere.").arg(policy_.minPasswordLength)),
                      QStringLiteral("/PASS NO")});
    const QString code = newCode();
    QString hash;
    try {
        hash = hashPassword(credentials.password);
    } catch (const std::runtime_error &) {
        return reply({msg(QStringLiteral("Serverul nu poate crea contul acum."))});
    }
    const QDateTime now = vatrix::clock::now();
    const qint64 id = accounts_.create(credentials.email, hash, now, code);
    if (id == 0)
        return reply({msg(QStringLiteral("Serverul nu poate crea contul acum."))});
    QString why;
    if (!delivery_.send({credentials.email, QStringLiteral("Codul de confirmare Vatrix"),
                         QStringLiteral("Codul de confirmare a adresei: ") + code},
                        &why))
        log(QStringLiteral("codul pentru un cont nou nu a plecat: ") + why);
    log(QStringLiteral("%1 %2: cont nou").arg(peer, credentials.email));
    return reply({QStringLiteral("/CODCONF NO"), QStringLiteral("/DATAIN ") + text::formatDate(now.date()),
                  msg(QStringLiteral("Contul a fost creat. Codul de confirmare a fost trimis la ") + credentials.email)});
}

QByteArray RequestHandler::requestReset(const QString &email, const QString &peer)
{
    // the same answer whatever happens, so that nobody learns which addresses have accounts
    const QString addressKey = QStringLiteral("reset:") + email.toLower();
    const QString peerKey = QStringLiteral("peer:") + peer;
    if (!limiter_.allows(addressKey, policy_.resetRequests, 60) || !limiter_.allows(peerKey, policy_.requestsPerPeer, 60))
        return reply({msg(kResetAnswer)});
    limiter_.record(addressKey);
    limiter_.record(peerKey);
    const std::optional<Account> account = usableEmail(email) ? accounts_.find(email) : std::nullopt;
    if (account) {
        const QString code = newCode();
        if (accounts_.setResetCode(account->id, code, vatrix::clock::now().addSecs(60LL * policy_.resetCodeMinutes))) {
            QString why;
            if (!delivery_.send({email, QStringLiteral("Parola noua Vatrix"),
                                 QStringLiteral("Codul pentru o parola noua (valabil %1 minute): ")
                                         .arg(policy_.resetCodeMinutes)
                                     + code},
                                &why))
                log(QStringLiteral("codul de parola nu a plecat: ") + why);
        }
    }
    return reply({msg(kResetAnswer)});
}

QByteArray RequestHandler::resetPassword(const QString &email, const QString &value)
{
    const qsizetype blank = value.indexOf(u' ');
    const QString code = value.left(blank).trimmed();
    const QString password = blank < 0 ? QString() : value.mid(blank + 1).trimmed();
    const QString codeKey = QStringLiteral("code:") + email.toLower();
    if (!limiter_.allows(codeKey, policy_.codeFailures, policy_.rateWindowMinutes))
        return reply({msg(kTooMany)});
    if (password.size() < policy_.minPasswordLength || password.size() > remote::kPasswordWidth)
        return reply({msg(QStringLiteral("Parola noua trebuie sa aiba intre %1 si %2 caractere.")
                              .arg(policy_.minPasswordLength)
                              .arg(remote::kPasswordWidth))});
    std::optional<Account> account = usableEmail(email) ? accounts_.find(email) : std::nullopt;
    if (!account || account->resetUntil < vatrix::clock::now() || !sameCode(code, account->resetCode)) {
        limiter_.record(codeKey);
        return reply({msg(QStringLiteral("Codul nu este bun sau a expirat."))});
    }
    try {
        if (!accounts_.setPasswordHash(account->id, hashPassword(password)))
            return reply({msg(QStringLiteral("Parola nu a putut fi schimbata."))});
    } catch (const std::runtime_error &) {
        return reply({msg(QStringLiteral("Parola nu a putut fi schimbata."))});
    }
    if (!account->confirmed)
        accounts_.setConfirmed(account->id);  // the code reached that address: it is confirmed
    log(QStringLiteral("%1: parola noua prin cod").arg(email));
    return reply({msg(QStringLiteral("Parola a fost schimbata."))});
}

void RequestHandler::runCommand(Account &account, const ReplyLine &line, const Message &request, Lines *out,
                                QList<Attachment> *attachments)
{
    const QString &c = line.command;
    if (c == QLatin1String("/CHECKCOD")) {
        if (account.confirmed)
            return;
        const QString codeKey = QStringLiteral("code:") + account.email.toLower();
        if (!limiter_.allows(codeKey, policy_.codeFailures, policy_.rateWindowMinutes)) {
            out->append(msg(kTooMany));
        } else if (sameCode(line.value, account.confirmationCode) && accounts_.setConfirmed(account.id)) {
            account.confirmed = true;
        } else {
            limiter_.record(codeKey);
        }
        return;
    }
    if (c == QLatin1String("/INFO")) {
        out->append(QStringLiteral("/CODCONF ") + (account.confirmed ? QStringLiteral("OK") : QStringLiteral("NO")));
        out->append(QStringLiteral("/DATAIN ") + text::formatDate(account.created.date()));
        return;
    }
    static const QStringList accountCommands{QStringLiteral("/SET_PASS"), QStringLiteral("/PUT_FILE"),
                                             QStringLiteral("/GET_STOC"), QStringLiteral("/GET_FILE"),
                                             QStringLiteral("/DEL")};
    if (!accountCommands.contains(c))
        return;
    if (!account.confirmed) {
        out->append(msg(QStringLiteral("Confirmati intai adresa de e-mail cu codul primit.")));
        return;
    }
    if (c == QLatin1String("/SET_PASS")) {
        if (line.value.size() < policy_.minPasswordLength || line.value.size() > remote::kPasswordWidth) {
            out->append(msg(QStringLiteral("Parola noua trebuie sa aiba intre %1 si %2 caractere.")
                                .arg(policy_.minPasswordLength)
                                .arg(remote::kPasswordWidth)));
            return;
        }
        bool ok = false;
        try {
            ok = accounts_.setPasswordHash(account.id, hashPassword(line.value));
        } catch (const std::runtime_error &) {
        }
        out->append(msg(ok ? QStringLiteral("Parola a fost schimbata.") : QStringLiteral("Parola nu a putut fi schimbata.")));
    } else if (c == QLatin1String("/PUT_FILE")) {
        storeCopy(account, line.value, request, out);
    } else if (c == QLatin1String("/GET_STOC")) {
        listCopies(account, out, attachments);
    } else if (c == QLatin1String("/GET_FILE")) {
        const auto id = copyId(line.value);
        const auto record = id ? accounts_.copy(account.id, *id) : std::nullopt;
        QString why;
        const auto bytes = record ? storage_.get(account.id, record->id, &why) : std::nullopt;
        if (!bytes) {
            out->append(msg(QStringLiteral("Salvarea ceruta nu exista pe server.")));
            return;
        }
        attachments->append({QString::number(record->id), *bytes});
    } else if (c == QLatin1String("/DEL")) {
        const auto id = copyId(line.value);
        if (!id || !accounts_.removeCopy(account.id, *id)) {
            out->append(msg(QStringLiteral("Salvarea ceruta nu exista pe server.")));
            return;
        }
        storage_.remove(account.id, *id);
        out->append(QStringLiteral("/DELETED ") + QString::number(*id));
        log(QStringLiteral("%1: salvarea %2 stearsa").arg(account.email).arg(*id));
    }
}

void RequestHandler::storeCopy(const Account &account, const QString &note, const Message &request, Lines *out)
{
    const Attachment *archive = nullptr;
    for (const Attachment &a : request.attachments)
        if (a.name == QLatin1String("Srv"))
            archive = &a;
    if (!archive || archive->bytes.isEmpty()) {
        out->append(msg(QStringLiteral("Cererea nu are salvarea atasata.")));
        return;
    }
    if (accounts_.copies(account.id).size() >= policy_.maxCopies
        || accounts_.storedBytes(account.id) + archive->bytes.size() > policy_.quotaBytes) {
        out->append(msg(QStringLiteral("Spatiul contului pe server este plin. Stergeti salvari vechi.")));
        return;
    }
    CopyRecord row{0, account.id, vatrix::clock::now(), remote::noteForStoring(note), archive->bytes.size()};
    QString why;
    if (!accounts_.begin()) {
        out->append(msg(QStringLiteral("Salvarea nu a putut fi memorata pe server.")));
        return;
    }
    const qint64 id = accounts_.addCopy(row);
    if (id == 0 || !storage_.put(account.id, id, archive->bytes, &why)) {
        accounts_.rollback();
        log(QStringLiteral("%1: salvarea nu a fost memorata: %2").arg(account.email, why.isEmpty() ? accounts_.errorString() : why));
        out->append(msg(QStringLiteral("Salvarea nu a putut fi memorata pe server.")));
        return;
    }
    if (!accounts_.commit()) {
        accounts_.rollback();
        storage_.remove(account.id, id);
        out->append(msg(QStringLiteral("Salvarea nu a putut fi memorata pe server.")));
        return;
    }
    log(QStringLiteral("%1: salvarea %2 memorata (%3 octeti)").arg(account.email).arg(id).arg(archive->bytes.size()));
    out->append(QStringLiteral("/STORED ") + QString::number(id));
    out->append(msg(QStringLiteral("Salvarea a fost memorata pe server.")));
}

void RequestHandler::listCopies(const Account &account, Lines *out, QList<Attachment> *attachments)
{
    QList<remote::StoredCopy> copies;
    for (const CopyRecord &r : accounts_.copies(account.id))
        copies.append({r.id, r.stamp, r.note});
    QTemporaryDir scratch;
    QString why;
    const QString path = scratch.filePath(QStringLiteral("Stoc.dbf"));
    QFile file(path);
    if (!scratch.isValid() || !remote::writeCopyList(path, copies, &why) || !file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("lista salvarilor nu a putut fi scrisa: ") + why);
        out->append(msg(QStringLiteral("Lista salvarilor nu poate fi facuta acum.")));
        return;
    }
    attachments->append({QStringLiteral("Stoc.dbf"), file.readAll()});
}

}  // namespace vatrix::server
