#pragma once
// What the applications list shows, without its window: the columns and their bands, and the
// query of a month's applications in the list's order. The list window and vatrix-cli read the
// same rows through these.

#include "core/query_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vatrix {

namespace dbf {
class Database;
}

/// A title over a group of neighbouring columns (inclusive indexes into the columns).
struct ListBand {
    QString title;
    int firstColumn = 0;
    int lastColumn = 0;
};

/// The list's columns, in their order.
const QList<ListColumn> &applicationsListColumns();
/// The band titles over them.
const QList<ListBand> &applicationsListBands();
/// The band title of every column ("" for a column outside the bands), as the exports want it.
QStringList applicationsListBandOf();

/// The order the list opens in: the applicant's name.
inline constexpr const char *kApplicationsListDefaultOrder = "SUBSEMN";
/// True when `field` is a column of the list (upper case), the only names a sort may use.
bool isApplicationsListField(const QString &field);

/// Loads into `model` the applications of month `monthKey` whose name (or, when only digits are
/// typed, CNP) begins with `search` (empty: all), ordered by `orderField` (a list field, else the
/// default; texts in Romanian alphabetical order) and then by key. It reads through the record
/// cursor; the list window and vatrix-cli read the list this way.
void loadApplicationsList(QueryTableModel &model, dbf::Database &db, int monthKey, const QString &search,
                          const QString &orderField);

}  // namespace vatrix
