#include "server/code_delivery.h"

#include "core/file_utils.h"
#include "core/text/clock.h"

#include <QDir>
#include <QProcess>

#include <atomic>

namespace vatrix::server {

CodeDelivery::CodeDelivery(QString outbox, QStringList mailCommand)
    : outbox_(std::move(outbox)), mailCommand_(std::move(mailCommand))
{
}

bool CodeDelivery::send(const OutgoingMail &mail, QString *error) const
{
    const QByteArray text = (QStringLiteral("To: ") + mail.to + QStringLiteral("\nSubject: ") + mail.subject
                             + QStringLiteral("\n\n") + mail.body + u'\n')
                                .toUtf8();
    if (!outbox_.isEmpty()) {
        static std::atomic<int> sequence{0};
        const QString name = vatrix::clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                             + QStringLiteral("-%1.eml").arg(sequence++, 6, 10, QLatin1Char('0'));
        return writeFileAtomically(QDir(outbox_).filePath(name), text, error);
    }
    if (mailCommand_.isEmpty()) {
        *error = QStringLiteral("nu este setat cum pleaca mesajele (outbox sau mail_command)");
        return false;
    }
    QProcess process;
    process.start(mailCommand_.front(), mailCommand_.mid(1) << mail.to);
    if (!process.waitForStarted(10000)) {
        *error = process.errorString();
        return false;
    }
    process.write(text);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        *error = QStringLiteral("comanda de mail a esuat");
        return false;
    }
    return true;
}

}  // namespace vatrix::server
