#include "applications/stored_values_check.h"

#include "core/dbf/dbf_table.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/office_settings.h"
#include "core/text/codepage.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace vatrix {

namespace {

// The bytes that read as white space in code page 1250 (QString::trimmed drops them): the
// blank, the control blanks and the no-break space.
bool blankByte(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0xA0;
}

// Eight digits that name a day of the calendar: the common case, read without a text. Other
// bytes are looked at as text.
bool dateOfDigits(const unsigned char *p, int width)
{
    if (width != 8 || !std::all_of(p, p + 8, [](unsigned char b) { return b >= '0' && b <= '9'; }))
        return false;
    auto number = [&](int from, int n) {
        int v = 0;
        for (int k = from; k < from + n; ++k)
            v = v * 10 + (p[k] - '0');
        return v;
    };
    return QDate(number(0, 4), number(4, 2), number(6, 2)).isValid();
}

}  // namespace

QStringList computationFields()
{
    return {QStringLiteral("NR_MEMBRI"), QStringLiteral("TVENIT"), QStringLiteral("SUMAL"), QStringLiteral("SUMAG"),
            QStringLiteral("SUMAE"),     QStringLiteral("SUMAT"),  QStringLiteral("NRCAM"), QStringLiteral("TARIF"),
            QStringLiteral("NR_LUNI")};
}

QStringList unreadableApplicationValues(dbf::Database &db, const QString &table, std::optional<int> monthKey,
                                        const QStringList &only)
{
    QString error;
    const std::optional<QList<dbf::FieldSpec>> fields = dbf::readFields(db.pathOf(table), &error);
    if (!fields)
        throw dbf::DbError(error);
    dbf::RecordCursor cursor(db, table);
    if (monthKey)
        cursor.whereEquals(QStringLiteral("LUNACRT"), *monthKey);
    // The fields that hold numbers or dates, with where their bytes lie in a record (after the
    // deletion mark, in field order).
    struct Checked {
        QString name;
        int column = -1;
        int offset = 0;
        int width = 0;
        bool date = false;
    };
    std::vector<Checked> checked;
    int offset = 1;
    for (const dbf::FieldSpec &f : *fields) {
        if ((f.type == 'N' || f.type == 'F' || f.type == 'D') && (only.isEmpty() || only.contains(f.name)))
            checked.push_back({f.name, cursor.columnIndex(f.name), offset, f.width, f.type == 'D'});
        offset += f.width;
    }
    const int keyColumn = cursor.columnIndex(QStringLiteral("NRCRT"));
    QStringList problems;
    while (cursor.next()) {
        const unsigned char *record = cursor.record();
        for (const Checked &c : checked) {
            if (c.column < 0 || c.offset + c.width > cursor.layout().recordLength())
                continue;
            // Blank is no value at all; bytes that are there and read as none are the fault.
            const unsigned char *bytes = record + c.offset;
            if (std::all_of(bytes, bytes + c.width, blankByte))
                continue;
            // A number the engine cannot parse reads as blank; a date must also be one of the calendar.
            if (c.date ? dateOfDigits(bytes, c.width) : !cursor.isNull(c.column))
                continue;
            const QString stored = text::fromCp1250(QByteArray(reinterpret_cast<const char *>(bytes), c.width)).trimmed();
            if (c.date && QDate::fromString(stored, QStringLiteral("yyyyMMdd")).isValid())
                continue;
            const QString which = keyColumn >= 0 && !cursor.isNull(keyColumn)
                                      ? QStringLiteral("Cererea NRCRT %1").arg(cursor.integer(keyColumn))
                                      : QStringLiteral("Cererea din inregistrarea %1").arg(cursor.rowid());
            problems << QStringLiteral("%1: %2 are \"%3\", care nu este %4")
                            .arg(which, c.name, stored, c.date ? QStringLiteral("o data") : QStringLiteral("un numar"));
        }
    }
    return problems;
}

QStringList unreadableComputationSettings(const OfficeSettings &office)
{
    QStringList problems;
    for (const auto &[key, text] : office.notNumbers)
        problems << QStringLiteral("Vatrix.set: SETARI/%1 are \"%2\", care nu este un numar").arg(key, text);
    return problems;
}

}  // namespace vatrix
