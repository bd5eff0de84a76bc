#include "core/query_model.h"

#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "core/text/formats.h"

#include <algorithm>

namespace vatrix {

QueryTableModel::QueryTableModel(QList<ListColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    for (ListColumn &c : columns_)
        if (c.alignment == Qt::AlignLeft && (c.kind == ListColumn::Kind::Money || c.kind == ListColumn::Kind::Integer))
            c.alignment = Qt::AlignRight;
}

void QueryTableModel::load(dbf::Query &query)
{
    beginResetModel();
    rows_.clear();
    fieldNames_.clear();
    columnField_.clear();
    const int n = query.columnCount();
    for (int i = 0; i < n; ++i)
        fieldNames_ << query.columnName(i).toUpper();
    for (const ListColumn &c : columns_)
        columnField_ << fieldNames_.indexOf(c.field.toUpper());
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << query.value(i);
        rows_ << row;
    }
    endResetModel();
}

int QueryTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int QueryTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QString QueryTableModel::displayText(int row, int column) const
{
    const int field = columnField_.value(column, -1);
    if (row < 0 || row >= rows_.size() || field < 0)
        return QString();
    const QVariant &v = rows_[row][field];
    if (v.isNull())
        return QString();
    switch (columns_[column].kind) {
    case ListColumn::Kind::Date: {
        const QDate date = QDate::fromString(v.toString().left(10), Qt::ISODate);
        return text::formatDate(date);
    }
    case ListColumn::Kind::Money:
        return Currency::fromDouble(v.toDouble()).toFixed(columns_[column].decimals);
    case ListColumn::Kind::Integer:
        return QString::number(v.toLongLong());
    case ListColumn::Kind::Text:
        break;
    }
    return v.toString();
}

QVariant QueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(columns_[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void QueryTableModel::sort(int column, Qt::SortOrder order)
{
    const int field = columnField_.value(column, -1);
    if (field < 0)
        return;
    Q_EMIT layoutAboutToBeChanged();
    std::stable_sort(rows_.begin(), rows_.end(), [&](const QVariantList &a, const QVariantList &b) {
        const QPartialOrdering c = QVariant::compare(a[field], b[field]);
        return order == Qt::AscendingOrder ? c == QPartialOrdering::Less : c == QPartialOrdering::Greater;
    });
    Q_EMIT layoutChanged();
}

QVariant QueryTableModel::value(int row, const QString &field) const
{
    const int i = fieldNames_.indexOf(field.toUpper());
    if (row < 0 || row >= rows_.size() || i < 0)
        return {};
    return rows_[row][i];
}

int QueryTableModel::findRow(const QString &field, const QVariant &value) const
{
    const int i = fieldNames_.indexOf(field.toUpper());
    if (i < 0)
        return -1;
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r][i] == value)
            return r;
    return -1;
}

}  // namespace vatrix
