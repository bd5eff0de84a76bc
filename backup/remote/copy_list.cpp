#include "backup/remote/copy_list.h"

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/text/formats.h"

#include <cmath>

namespace vatrix::remote {

namespace {

const QDate kDayZero(1899, 12, 30);
const QString kTable = QStringLiteral("Stoc");

}  // namespace

double dayNumber(const QDateTime &moment)
{
    return double(kDayZero.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime fromDayNumber(double days)
{
    if (!std::isfinite(days) || days < 0 || days > 3e6)
        return {};
    const double whole = std::floor(days);
    qint64 seconds = qint64(std::llround((days - whole) * 86400.0));
    QDate date = kDayZero.addDays(qint64(whole));
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

bool writeCopyList(const QString &path, const QList<StoredCopy> &copies, QString *error)
{
    const QList<dbf::FieldSpec> fields{dbf::Decimal(QStringLiteral("IDSTOC"), 10, 0),
                                       dbf::Decimal(QStringLiteral("DATAORA"), 16, 8),
                                       dbf::Char(QStringLiteral("OBS"), kMaxNoteLength)};
    if (!dbf::createTable(path, fields, error))
        return false;
    try {
        dbf::Database db;
        db.attach(kTable, path);
        db.transaction([&] {
            for (const StoredCopy &c : copies)
                db.exec(QStringLiteral("INSERT INTO Stoc (IDSTOC, DATAORA, OBS) VALUES (?, ?, ?)"),
                        {c.id, dayNumber(c.stamp), c.note.left(kMaxNoteLength)});
        });
        db.detach(kTable);
    } catch (const dbf::DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

std::optional<QList<StoredCopy>> readCopyList(const QString &path, QString *error)
{
    QList<StoredCopy> copies;
    try {
        dbf::Database db;
        db.attach(kTable, path);
        dbf::Query q(db, QStringLiteral("SELECT IDSTOC, DATAORA, OBS FROM Stoc"));
        while (q.next())
            copies.append({q.integer(0), fromDayNumber(q.real(1)), q.text(2).trimmed()});
    } catch (const dbf::DbError &e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
    return copies;
}

QString noteForStoring(const QString &note)
{
    // cleaning turns quotes into blanks after it trims: trim again
    const QString cleaned = text::cleanText(note).trimmed();
    return cleaned.isEmpty() ? QStringLiteral("***") : cleaned.left(kMaxNoteLength);
}

}  // namespace vatrix::remote
