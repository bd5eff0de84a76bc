/*
 * Describes the applications list as data and fills a table model with one month of it. The column
 * table is the base: the bands point into it by position, the band lookup for the exports is
 * derived from both, and the sort check accepts only names found in it. Loading sets up a record
 * cursor on Cereri with the month filter, an optional prefix search and two sort keys before the
 * model reads it, and the month text is worked out from LUNADEC on the way.
 */
#include "applications/applications_query.h"

#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/text/month_key.h"

#include <algorithm>

namespace vatrix {
namespace {

using Kind = ListColumn::Kind;

// LUNADEC as "MM.YYYY" for the list read by the record cursor.
QVariant monthTextOf(const QVariant &lunadec)
{
    // Null, zero and negative values give an empty but non-null string; MonthText is reached only
    // for values above zero.
    return lunadec.isNull() || lunadec.toLongLong() <= 0 ? QString(QLatin1String("")) : MonthText(int(lunadec.toLongLong()));
}

// Accepts ASCII 0 to 9 only, while QChar::isDigit would also take digits of other scripts. An
// empty text gives true, so the caller rules that out before asking.
bool onlyDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

const QList<ListColumn> &applicationsListColumns()
{
    // Positions count from 0 and matter: applicationsListBands refers to columns by index, so
    // inserting, removing or moving an entry means adjusting the bands too. Sorting goes by the
    // field name; titles such as Nr. and Data occur twice and identify no column by themselves.
    static const QList<ListColumn> columns{
        {QStringLiteral("NR_CERE"), QStringLiteral("Nr."), Kind::Integer},
        {QStringLiteral("DATACERE"), QStringLiteral("Data"), Kind::Date, 0, Qt::AlignCenter},
        {QStringLiteral("LUNADECLS"), QStringLiteral("Incepand cu luna"), Kind::Text, 0, Qt::AlignCenter},
        {QStringLiteral("NR_LUNI"), QStringLiteral("Nr. luni"), Kind::Integer},
        {QStringLiteral("SUBSEMN"), QStringLiteral("Nume si prenume")},
        {QStringLiteral("CNP"), QStringLiteral("CNP")},
        {QStringLiteral("TITT"), QStringLiteral("Titular")},
        {QStringLiteral("LOCALIT"), QStringLiteral("Localitatea")},
        {QStringLiteral("ADRESA"), QStringLiteral("Adresa")},
        {QStringLiteral("NR_DISP"), QStringLiteral("Nr.")},
        {QStringLiteral("DATADISP"), QStringLiteral("Data"), Kind::Date, 0, Qt::AlignCenter},
        {QStringLiteral("CUMODIF"), QStringLiteral("Cu modif."), Kind::Text, 0, Qt::AlignCenter},
        {QStringLiteral("STATUT"), QStringLiteral("Statut")},
        {QStringLiteral("NR_MEMBRI"), QStringLiteral("Nr. membri"), Kind::Integer},
        {QStringLiteral("TVENIT"), QStringLiteral("Total venit"), Kind::Money, 2},
        {QStringLiteral("VENITM"), QStringLiteral("Venit mediu"), Kind::Money, 2},
        {QStringLiteral("CUANTUM"), QStringLiteral("Compen- sare(%)"), Kind::Money, 2},
        {QStringLiteral("VALMAX"), QStringLiteral("Ajutor maxim"), Kind::Money, 4},
        {QStringLiteral("CUAJUT"), QStringLiteral("Cu ajutor"), Kind::Text, 0, Qt::AlignCenter},
        {QStringLiteral("SUMAL"), QStringLiteral("Lemne"), Kind::Money, 2},
        {QStringLiteral("SUMAG"), QStringLiteral("Gaze"), Kind::Money, 2},
        {QStringLiteral("SUMAT"), QStringLiteral("Termica"), Kind::Money, 2},
        {QStringLiteral("SUMAE"), QStringLiteral("Electrica"), Kind::Money, 2},
        {QStringLiteral("FURNT"), QStringLiteral("Furnizor")},
        {QStringLiteral("ASOC"), QStringLiteral("Asociatia")},
        {QStringLiteral("TARIF"), QStringLiteral("Tarif CGal"), Kind::Money, 4},
        {QStringLiteral("NRCONT"), QStringLiteral("Nr.contract")},
        {QStringLiteral("CODCLT"), QStringLiteral("Cod de client")},
        {QStringLiteral("L416"), QStringLiteral("L416"), Kind::Text, 0, Qt::AlignCenter},
        {QStringLiteral("ASF"), QStringLiteral("ASF"), Kind::Text, 0, Qt::AlignCenter},
        {QStringLiteral("STCIV"), QStringLiteral("Stare civila")},
        {QStringLiteral("SITSCOL"), QStringLiteral("Situatie scolara")},
        {QStringLiteral("NRCAM"), QStringLiteral("Numar camere"), Kind::Integer},
        {QStringLiteral("ASIG"), QStringLiteral("Asigurare locuinta"), Kind::Text, 0, Qt::AlignCenter},
        {QStringLiteral("SITPROF"), QStringLiteral("Situatie profesionala")},
        {QStringLiteral("COPII14"), QStringLiteral("0-14 ani"), Kind::Integer},
        {QStringLiteral("COPII18"), QStringLiteral("14-18 ani"), Kind::Integer},
    };
    return columns;
}

const QList<ListBand> &applicationsListBands()
{
    // Both ends are inclusive: Dispozitia at 9 to 11 covers NR_DISP, DATADISP and CUMODIF. The
    // ranges do not overlap and need not be listed in column order; columns 2, 3 and 12, for
    // example, belong to none.
    static const QList<ListBand> bands{
        {QStringLiteral("Cererea"), 0, 1},          {QStringLiteral("Dispozitia"), 9, 11},
        {QStringLiteral("Situatie control"), 30, 34}, {QStringLiteral("Alte ajutoare"), 28, 29},
        {QStringLiteral("Numar copii"), 35, 36},     {QStringLiteral("Suplimente"), 19, 22},
        {QStringLiteral("Solicitant"), 4, 5},        {QStringLiteral("Detalii Contract"), 23, 27},
    };
    return bands;
}

QStringList applicationsListBandOf()
{
    QStringList bandOf;
    for (int c = 0; c < applicationsListColumns().size(); ++c) {
        // Stays empty when no range holds the column; column 10 lies in 9 to 11 and gets
        // Dispozitia. The search does not stop at a match, so if two ranges overlapped the later
        // one listed would win.
        QString band;
        for (const ListBand &b : applicationsListBands())
            if (c >= b.firstColumn && c <= b.lastColumn)
                band = b.title;
        bandOf << band;
    }
    return bandOf;
}

bool isApplicationsListField(const QString &field)
{
    // The month text is made by the statement; its text order would not be the months' order.
    if (field == QLatin1String("LUNADECLS"))
        return false;
    // The comparison is case-sensitive, so a lower-case name is refused.
    for (const ListColumn &c : applicationsListColumns())
        if (c.field == field)
            return true;
    return false;
}

void loadApplicationsList(QueryTableModel &model, dbf::Database &db, int monthKey, const QString &search,
                          const QString &orderField)
{
    // A plain filter and order over one table: read by the record cursor, not through SQL.
    dbf::RecordCursor cursor(db, QStringLiteral("Cereri"));
    cursor.whereEquals(QStringLiteral("LUNACRT"), monthKey);
    // Digits alone, such as 1850, search CNP; a single other character, even a blank, switches to
    // SUBSEMN. An empty search adds no condition and the whole month is read.
    if (!search.isEmpty())  // no character of it is a wildcard
        cursor.whereStartsWith(onlyDigits(search) ? QStringLiteral("CNP") : QStringLiteral("SUBSEMN"), search);
    // A name that fails the check, including an empty one or LUNADECLS, falls back to SUBSEMN, so
    // no unchecked text becomes a sort key.
    cursor.orderBy(isApplicationsListField(orderField) ? orderField : QString::fromLatin1(kApplicationsListDefaultOrder));
    // Added second, so it only decides between rows that are equal in the first key and keeps
    // their order the same from one load to the next.
    cursor.orderBy(QStringLiteral("NRCRT"));
    model.load(cursor, {{QStringLiteral("LUNADECLS"), QStringLiteral("LUNADEC"), monthTextOf}});
}

}  // namespace vatrix
