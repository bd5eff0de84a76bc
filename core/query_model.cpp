#include "core/query_model.h"

#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "core/text/formats.h"

#include <algorithm>
#include <cstring>

namespace vatrix {

QueryTableModel::QueryTableModel(QList<ListColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    // AlignLeft doubles as "not set", so a Money or Integer column cannot be kept left-aligned by
    // asking for it.
    for (ListColumn &c : columns_)
        if (c.alignment == Qt::AlignLeft && (c.kind == ListColumn::Kind::Money || c.kind == ListColumn::Kind::Integer))
            c.alignment = Qt::AlignRight;
}

void QueryTableModel::resetRows()
{
    rows_.clear();
    fieldNames_.clear();
    columnField_.clear();
    layout_.reset();
    records_.clear();
    recordLength_ = 0;
    recordRows_ = 0;
    derived_.clear();
    derivedSource_.clear();
}

void QueryTableModel::load(dbf::RecordCursor &cursor, const QList<DerivedField> &derived)
{
    beginResetModel();
    resetRows();
    layout_ = std::make_shared<const dbf::RecordLayout>(cursor.layout());
    const int n = layout_->columnCount();
    for (int i = 0; i < n; ++i)
        fieldNames_ << layout_->columnName(i).toUpper();
    derived_ = derived;
    for (const DerivedField &f : derived_)
        derivedSource_ << fieldNames_.indexOf(f.source.toUpper());
    for (const DerivedField &f : derived_)
        fieldNames_ << f.name.toUpper();
    for (const ListColumn &c : columns_)
        columnField_ << fieldNames_.indexOf(c.field.toUpper());
    recordLength_ = layout_->recordLength();
    try {
        cursor.keepEveryRecord();  // the rows are kept here anyway
        const qint64 rows = cursor.rowsAtMost();
        if (cursor.takeRecords(&records_)) {
            recordRows_ = int(records_.size() / size_t(recordLength_));
        } else {
            records_.reserve(size_t(qMax<qint64>(0, rows)) * size_t(recordLength_));
            while (cursor.next()) {
                records_.insert(records_.end(), cursor.record(), cursor.record() + recordLength_);
                ++recordRows_;
            }
        }
    } catch (...) {
        resetRows();
        endResetModel();
        throw;
    }
    endResetModel();
}

QVariant QueryTableModel::fieldValue(int row, int field) const
{
    if (!layout_)
        return rows_[row][field];
    const unsigned char *record = records_.data() + size_t(row) * size_t(recordLength_);
    const int columns = layout_->columnCount();
    if (field < columns)
        return layout_->value(record, field);
    // Derived fields are numbered after the layout's columns: with 10 columns, field 11 is
    // derived_[1].
    const int k = field - columns;
    return derived_[k].compute(layout_->value(record, derivedSource_[k]));
}

void QueryTableModel::load(dbf::Query &query)
{
    beginResetModel();
    // Clearing layout_ here is what switches the model back to rows_ after an earlier cursor load.
    resetRows();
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

int QueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : layout_ ? recordRows_ : int(rows_.size());
}
int QueryTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QString QueryTableModel::displayText(int row, int column) const
{
    // -1 stands for a column out of range, a call before the first load, or a column whose field
    // the rows lack; each gives empty text.
    const int field = columnField_.value(column, -1);
    if (row < 0 || row >= rowCount() || field < 0)
        return QString();
    if (layout_ && field < layout_->columnCount()) {
        // Straight from the record: no variant, and text made only for the cell shown.
        const unsigned char *record = records_.data() + size_t(row) * size_t(recordLength_);
        if (layout_->isNull(record, field))
            return QString();
        switch (columns_[column].kind) {
        case ListColumn::Kind::Date:
            return text::formatDate(layout_->date(record, field));
        case ListColumn::Kind::Money:
            return layout_->currency(record, field).toFixed(columns_[column].decimals);
        case ListColumn::Kind::Integer:
            return QString::number(layout_->value(record, field).toLongLong());
        case ListColumn::Kind::Text:
            return layout_->text(record, field);
        }
    }
    // Reached by query rows and by derived fields, which have no bytes of their own in the record.
    const QVariant v = fieldValue(row, field);
    if (v.isNull())
        return QString();
    switch (columns_[column].kind) {
    case ListColumn::Kind::Date: {
        // Only the first ten characters count, so "2024-05-17T08:30:00" is read as 2024-05-17.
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
    // Descending swaps the test rather than reversing the result, so with the stable sort equal
    // keys keep their previous order both ways.
    auto before = [&](const QVariant &a, const QVariant &b) {
        const QPartialOrdering c = QVariant::compare(a, b);
        return order == Qt::AscendingOrder ? c == QPartialOrdering::Less : c == QPartialOrdering::Greater;
    };
    if (layout_) {
        std::vector<int> perm(static_cast<size_t>(recordRows_));
        // Keys are decoded once per row, not at each comparison.
        std::vector<QVariant> keys(static_cast<size_t>(recordRows_));
        for (int r = 0; r < recordRows_; ++r) {
            perm[size_t(r)] = r;
            keys[size_t(r)] = fieldValue(r, field);
        }
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return before(keys[size_t(a)], keys[size_t(b)]); });
        // perm lists old row numbers in their new order: for keys C, A, B ascending it is 1, 2, 0,
        // so new row 0 is copied from old row 1.
        std::vector<unsigned char> sorted(records_.size());
        for (size_t k = 0; k < perm.size(); ++k)
            memcpy(sorted.data() + k * size_t(recordLength_), records_.data() + size_t(perm[k]) * size_t(recordLength_), size_t(recordLength_));
        records_ = std::move(sorted);
    } else {
        std::stable_sort(rows_.begin(), rows_.end(), [&](const QVariantList &a, const QVariantList &b) { return before(a[field], b[field]); });
    }
    Q_EMIT layoutChanged();
}

QVariant QueryTableModel::value(int row, const QString &field) const
{
    // Names are stored in upper case, so the lookup ignores case; with duplicate names the first
    // wins, which puts a layout column before a derived one.
    const int i = fieldNames_.indexOf(field.toUpper());
    if (row < 0 || row >= rowCount() || i < 0)
        return {};
    return fieldValue(row, i);
}

int QueryTableModel::findRow(const QString &field, const QVariant &value) const
{
    const int i = fieldNames_.indexOf(field.toUpper());
    if (i < 0)
        return -1;
    // Scans from the top and returns the first match in the current sort order, reading one field
    // per row.
    for (int r = 0; r < rowCount(); ++r)
        if (fieldValue(r, i) == value)
            return r;
    return -1;
}

}  // namespace vatrix
