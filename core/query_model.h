#pragma once
// A read-only table model holding the rows of one query, for the program's list grids.
// The rows are read once into memory; display texts use the program's fixed formats.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vatrix {

namespace dbf {
class Query;
class RecordCursor;
class RecordLayout;
}

struct ListColumn {
    enum class Kind { Text, Integer, Money, Date };
    QString field;   // column of the query
    QString title;   // shown in the header
    Kind kind = Kind::Text;
    int decimals = 2;                          // for Money
    Qt::Alignment alignment = Qt::AlignLeft;   // AlignLeft; Money and Integer default to right
};

/// A field of the rows computed from another one (a month key shown as "MM.YYYY").
struct DerivedField {
    QString name;
    QString source;
    std::function<QVariant(const QVariant &)> compute;
};

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(QList<ListColumn> columns, QObject *parent = nullptr);

    /// Replaces the rows with those of the query (stepped from its current position to the end).
    void load(dbf::Query &query);
    /// Replaces the rows with those of the cursor (stepped to the end). The rows keep their
    /// records; a cell is decoded when it is shown or asked for.
    void load(dbf::RecordCursor &cursor, const QList<DerivedField> &derived = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// The raw value of a row's field (also of fields not shown as columns).
    QVariant value(int row, const QString &field) const;
    /// The row whose `field` equals `value`, -1 when none.
    int findRow(const QString &field, const QVariant &value) const;
    /// The display text of a cell, as the grid shows it (used by the exports).
    QString displayText(int row, int column) const;
    const QList<ListColumn> &columns() const { return columns_; }

private:
    QVariant fieldValue(int row, int field) const;
    void resetRows();

    QList<ListColumn> columns_;
    QStringList fieldNames_;           // every field of the query, upper case
    QList<int> columnField_;           // index into a row for each shown column
    QList<QVariantList> rows_;          // rows of a query

    // Rows of a cursor: their records one after another, decoded through the layout.
    std::shared_ptr<const dbf::RecordLayout> layout_;
    std::vector<unsigned char> records_;
    int recordLength_ = 0;
    int recordRows_ = 0;
    QList<DerivedField> derived_;       // after the layout's columns in fieldNames_
    QList<int> derivedSource_;
};

}  // namespace vatrix
