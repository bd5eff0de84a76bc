#include "reports/month_status.h"

#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/month_records.h"
#include "core/session.h"
#include "core/text/clock.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"
#include "reports/output_record.h"
#include "reports/report_list.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vatrix {

namespace {

const QString kDispositions = QStringLiteral("dispozitii");

struct LastMade {
    qint64 row = -1;  // the log's stored order is the order of insertion, finer than its seconds
    QDateTime when;
    QString fingerprint, place;
};

QDateTime logTime(const dbf::RecordCursor &log, int date, int time)
{
    return QDateTime(log.date(date), QTime::fromString(log.text(time).trimmed(), QStringLiteral("HH:mm:ss")));
}

QString dateTimeText(const QDateTime &when)
{
    return when.isValid() ? text::formatDate(when.date()) + u' ' + when.time().toString(QStringLiteral("HH:mm:ss"))
                          : QString();
}

}  // namespace

MonthStatus monthStatus(Session &session, const QString &month)
{
    MonthStatus status;
    status.month = month;
    dbf::Database &db = session.store().db();
    const int key = MonthKey(month);
    int numbered = 0;
    {
        MonthApplications applications(db, key);
        const int statut = applications.column("STATUT"), number = applications.column("NR_DISP");
        QString buffer;
        while (applications.next()) {
            ++status.applications;
            const QString state = applications.text(statut, buffer).trimmed().toString();
            ++status.byStatus[state];
            if (applications.text(number, buffer).trimmed().isEmpty()) {
                if (!state.isEmpty())
                    ++status.withoutDisposition;
            } else {
                ++numbered;
            }
        }
    }

    // One pass over the log: the last line of each output for this month, the last numbering.
    QHash<QString, LastMade> last;
    qint64 lastNumbering = -1;
    {
        dbf::RecordCursor log(db, QStringLiteral("Log"));
        const int date = log.columnIndex(QStringLiteral("DATAL")), time = log.columnIndex(QStringLiteral("ORA")),
                  action = log.columnIndex(QStringLiteral("ACTIUNE"));
        QString buffer;
        while (log.next()) {
            const QStringView text = log.text(action, buffer);
            if (text.startsWith(u"Numerotare Dispozitii")) {
                lastNumbering = log.rowid();
                continue;
            }
            if (!text.startsWith(u"Generat "))
                continue;
            const auto line = parseOutputLogText(text.toString());
            if (!line || line->month != month)
                continue;
            last[line->kind] = {log.rowid(), logTime(log, date, time), line->fingerprint, line->place};
        }
    }

    const QString fingerprint = monthFingerprint(db, key);
    const auto add = [&](const QString &kind, const QString &caption) {
        MonthOutputStatus output{kind, caption};
        if (const auto made = last.constFind(kind); made != last.cend()) {
            output.made = made->when;
            output.place = made->place;
            output.state = made->fingerprint == fingerprint ? MonthOutputStatus::Done : MonthOutputStatus::Redo;
        }
        status.outputs << output;
    };
    add(kDispositions, QStringLiteral("Dispozitii"));
    add(QStringLiteral("situatie-plati"), QStringLiteral("Situatie plati"));
    for (const Report *report : reportList())
        add(report->name(), report->menuCaption());

    // Numbering lines carry no month: a numbering after the month's last dispositions counts.
    if (numbered > 0 && lastNumbering >= last.value(kDispositions).row)
        status.numberedNotPrinted = numbered;

    const QString folder = session.settings().ReadMachine(QStringLiteral("CALESALVARI")).trimmed();
    if (folder.isEmpty() || folder == QLatin1String("-")) {
        status.backupPlace = QStringLiteral("salvarea automata este oprita");
    } else {
        const QFileInfoList archives = QDir(folder).entryInfoList({QStringLiteral("*.VRX"), QStringLiteral("*.vrx")},
                                                                  QDir::Files, QDir::Time);
        if (archives.isEmpty()) {
            status.backupPlace = QStringLiteral("nicio salvare in ") + QDir::toNativeSeparators(folder);
        } else {
            status.lastBackup = archives.first().lastModified();
            status.backupPlace = QDir::toNativeSeparators(archives.first().filePath());
        }
    }
    return status;
}

QString outputStateText(const MonthOutputStatus &output)
{
    switch (output.state) {
    case MonthOutputStatus::Done:
        return QStringLiteral("facut");
    case MonthOutputStatus::Redo:
        return QStringLiteral("de refacut");
    case MonthOutputStatus::NeverMade:
        break;
    }
    return QStringLiteral("nefacut");
}

QString monthStatusText(const MonthStatus &status)
{
    QStringList lines;
    lines << QStringLiteral("Situatia lunii %1").arg(status.month);
    lines << QStringLiteral("Cereri: %1").arg(status.applications);
    for (auto it = status.byStatus.cbegin(); it != status.byStatus.cend(); ++it)
        lines << QStringLiteral("  %1: %2").arg(it.key().isEmpty() ? QStringLiteral("fara stare") : it.key()).arg(it.value());
    lines << QStringLiteral("Cereri fara numar de dispozitie: %1").arg(status.withoutDisposition);
    lines << QStringLiteral("Dispozitii numerotate dar nelistate de la numerotare: %1").arg(status.numberedNotPrinted);
    for (const MonthOutputStatus &output : status.outputs) {
        QString line = QStringLiteral("%1: %2").arg(output.caption, outputStateText(output));
        if (output.made.isValid())
            line += QStringLiteral(" (ultima data %1, %2)").arg(dateTimeText(output.made), output.place);
        lines << line;
    }
    lines << QStringLiteral("Nota: ce s-a generat inainte ca programul sa inregistreze iesirile apare ca nefacut.");
    const QDateTime now = vatrix::clock::now();
    lines << (status.lastBackup.isValid()
                  ? QStringLiteral("Ultima salvare locala: acum %1 zile, %2")
                        .arg(status.lastBackup.date().daysTo(now.date()))
                        .arg(status.backupPlace)
                  : QStringLiteral("Ultima salvare locala: ") + status.backupPlace);
    lines << QStringLiteral("Ultima copie la distanta: ") + status.remoteCopy;
    return lines.join(u'\n') + u'\n';
}

QByteArray monthStatusJson(const MonthStatus &status)
{
    QJsonObject byStatus;
    for (auto it = status.byStatus.cbegin(); it != status.byStatus.cend(); ++it)
        byStatus.insert(it.key(), it.value());
    QJsonArray outputs;
    for (const MonthOutputStatus &output : status.outputs)
        outputs.append(QJsonObject{{QStringLiteral("kind"), output.kind},
                                   {QStringLiteral("caption"), output.caption},
                                   {QStringLiteral("state"), outputStateText(output)},
                                   {QStringLiteral("made"), dateTimeText(output.made)},
                                   {QStringLiteral("place"), output.place}});
    const QDateTime now = vatrix::clock::now();
    QJsonObject root{{QStringLiteral("month"), status.month},
                     {QStringLiteral("applications"), status.applications},
                     {QStringLiteral("byStatus"), byStatus},
                     {QStringLiteral("withoutDisposition"), status.withoutDisposition},
                     {QStringLiteral("numberedNotPrinted"), status.numberedNotPrinted},
                     {QStringLiteral("outputs"), outputs},
                     {QStringLiteral("lastBackup"), dateTimeText(status.lastBackup)},
                     {QStringLiteral("backupAgeDays"),
                      status.lastBackup.isValid() ? QJsonValue(status.lastBackup.date().daysTo(now.date())) : QJsonValue()},
                     {QStringLiteral("backupPlace"), status.backupPlace},
                     {QStringLiteral("remoteCopy"), status.remoteCopy}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace vatrix
