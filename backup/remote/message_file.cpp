#include "backup/remote/message_file.h"

#include "core/file_utils.h"

namespace vatrix::remote {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QString kAttachPrefix = QStringLiteral("#ATTACH ");

}  // namespace

QByteArray encodeMessage(const Message &message)
{
    QByteArray out;
    for (const QString &line : message.lines)
        out += line.toUtf8() + kLineEnd;
    for (const Attachment &a : message.attachments)
        out += (kAttachPrefix + a.name + QStringLiteral(" : ") + QString::number(a.bytes.size())).toUtf8() + kLineEnd;
    out += QByteArrayLiteral("/END") + kLineEnd;
    for (const Attachment &a : message.attachments)
        out += a.bytes;
    return out;
}

QString attachmentFileName(const QString &name)
{
    QString last = name.trimmed();
    const qsizetype cut = qMax(qMax(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\')), last.lastIndexOf(u':'));
    last = last.mid(cut + 1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    return plainFileName(last);
}

std::optional<Message> decodeMessage(const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<Message> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Message message;
    struct Listed {
        QString name;
        qint64 size;
    };
    QList<Listed> listed;
    qsizetype at = 0;
    bool ended = false;
    int lineCount = 0;
    while (!ended) {
        const qsizetype end = bytes.indexOf(kLineEnd, at);
        if (end < 0)
            return fail(QStringLiteral("mesaj fara /END"));
        if (end - at > kMaxLineLength)
            return fail(QStringLiteral("linie prea lunga"));
        if (++lineCount > kMaxLines + kMaxAttachments + 1)
            return fail(QStringLiteral("prea multe linii"));
        const QString line = QString::fromUtf8(bytes.constData() + at, end - at);
        at = end + 2;
        const QString trimmed = line.trimmed();
        if (trimmed.compare(QLatin1String("/END"), Qt::CaseInsensitive) == 0) {
            ended = true;
        } else if (trimmed.startsWith(QLatin1String("#ATTACH"), Qt::CaseInsensitive)
                   && (trimmed.size() == 7 || trimmed[7].isSpace())) {
            if (listed.size() >= kMaxAttachments)
                return fail(QStringLiteral("prea multe fisiere atasate"));
            const QString value = trimmed.mid(7).trimmed();
            const qsizetype colon = value.lastIndexOf(u':');
            bool ok = false;
            const qint64 size = colon < 0 ? -1 : value.mid(colon + 1).trimmed().toLongLong(&ok);
            const QString name = colon < 0 ? QString() : attachmentFileName(value.left(colon));
            if (!ok || size < 0 || name.isEmpty())
                return fail(QStringLiteral("linie #ATTACH gresita: ") + trimmed.left(100));
            listed.append({name, size});
        } else {
            message.lines.append(line);
        }
    }
    // the attached bytes are exactly what the lines list: nothing taken on trust
    qint64 total = 0;
    for (const Listed &l : listed) {
        total += l.size;
        if (total > bytes.size() - at)
            return fail(QStringLiteral("fisierele atasate depasesc mesajul"));
    }
    if (total != bytes.size() - at)
        return fail(QStringLiteral("marimea fisierelor atasate nu se potriveste cu mesajul"));
    for (const Listed &l : listed) {
        message.attachments.append({l.name, bytes.mid(at, qsizetype(l.size))});
        at += qsizetype(l.size);
    }
    return message;
}

ReplyLine splitReplyLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    ReplyLine out;
    out.command = (blank < 0 ? trimmed : trimmed.left(blank)).trimmed().toUpper();
    if (blank >= 0)
        out.value = trimmed.mid(blank + 1).trimmed().left(kMaxValueLength);
    return out;
}

ReplyInfo interpretReply(const Message &reply)
{
    ReplyInfo info;
    for (const QString &line : reply.lines) {
        const ReplyLine l = splitReplyLine(line);
        if (l.command == QLatin1String("/PASS") && l.value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0) {
            info.wrongPassword = true;
            return info;  // nothing else of this reply counts, its files least of all
        }
        if (l.command == QLatin1String("/CODCONF")) {
            info.sawCodeLine = true;
            info.codeNotConfirmed = l.value == QLatin1String("NO");
        } else if (l.command == QLatin1String("/DATAIN")) {
            info.creationDate = l.value;
        } else if (l.command == QLatin1String("/MSG_DLG")) {
            info.serverMessages.append(l.value);
        } else if (l.command == QLatin1String("/DELETED")) {
            info.deleted.append(l.value);
        } else if (l.command == QLatin1String("/STORED")) {
            info.stored.append(l.value);
        }
    }
    info.attachments = reply.attachments;
    return info;
}

}  // namespace vatrix::remote
