#include "reports/output_record.h"

#include "core/action_log.h"
#include "core/dbf/sql_database.h"
#include "core/month_records.h"
#include "core/session.h"
#include "reports/report.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

namespace vatrix {

namespace {

constexpr int kActionWidth = 120;

void addRecords(QCryptographicHash &hash, dbf::RecordCursor &cursor, std::vector<qint64> *keys, int keyColumn)
{
    const int length = cursor.layout().recordLength();
    while (cursor.next()) {
        const qint64 rowid = cursor.rowid();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&rowid), sizeof rowid));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(cursor.record()), length));
        if (keys)
            keys->push_back(cursor.integer(keyColumn));
    }
}

}  // namespace

QString monthFingerprint(dbf::Database &db, int monthKey)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::vector<qint64> keys;
    {
        MonthApplications applications(db, monthKey);
        addRecords(hash, applications, &keys, applications.column("NRCRT"));
    }
    if (!keys.empty()) {
        MonthMembers members(db, std::move(keys));
        addRecords(hash, members, nullptr, 0);
    }
    return QString::fromLatin1(hash.result().toHex().left(8));
}

QString outputLogText(const QString &kind, const QString &month, const QString &fingerprint, const QString &place)
{
    const QString head = QStringLiteral("Generat %1 %2 #%3: ").arg(kind, month, fingerprint);
    const int room = kActionWidth - int(head.size());
    // the file's name is at the end of the place: it is what stays when the folder is long
    return head + (place.size() <= room ? place : QStringLiteral("...") + place.right(room - 3));
}

std::optional<OutputLogLine> parseOutputLogText(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^Generat (\\S+) (\\d\\d\\.\\d{4}) #([0-9a-f]{8}): (.*)$"));
    const QRegularExpressionMatch m = line.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return OutputLogLine{m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
}

QString recordOutput(ActionLog &log, dbf::Database &db, const QString &kind, const QString &month, const QString &place)
{
    try {
        log.LogAction(outputLogText(kind, month, monthFingerprint(db, MonthKey(month)), QDir::toNativeSeparators(place)));
    } catch (const std::exception &e) {  // the key store (Vatrix.set) or the table (Log.dbf)
        return QStringLiteral("\rAm generat %1, dar nu am putut inregistra in istoric:\r%2")
            .arg(QDir::toNativeSeparators(place), QString::fromUtf8(e.what()));
    }
    return {};
}

void makeReport(const Report &report, const ReportRequest &request, ReportOutcome *outcome,
                const QString &workFilePlace)
{
    report.build(request, outcome);
    if (!outcome->ok())
        return;
    // a work file is made under a temporary name and then kept or delivered elsewhere
    QString place = outcome->workFile.isEmpty() ? request.target
                    : workFilePlace.isEmpty()   ? QFileInfo(outcome->workFile).fileName()
                                                : workFilePlace;
    for (const ReportOutcome::Line &line : outcome->lines)
        if (line.result) {
            place = line.text;
            break;
        }
    outcome->error = recordOutput(request.session->log(), request.session->store().db(), report.name(), request.month, place);
}

}  // namespace vatrix
