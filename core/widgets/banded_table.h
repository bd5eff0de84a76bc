#pragma once
// The read-only grids of the program's lists: whole-row selection, alternating row colours
// (white and #DBE6EE) and, where asked, band titles over groups of columns.

#include <QHeaderView>
#include <QList>
#include <QTableView>

namespace vatrix {

struct ColumnBand {
    QString title;
    int firstColumn = 0;
    int lastColumn = 0;
};

/// A horizontal header of two rows: band titles on top, column titles below. A column that
/// belongs to no band has its title over the whole height.
class BandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(QWidget *parent = nullptr);
    void setBands(const QList<ColumnBand> &bands);
    const QList<ColumnBand> &bands() const { return bands_; }

protected:
    QSize sizeHint() const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    const ColumnBand *bandOf(int logicalIndex) const;
    QList<ColumnBand> bands_;
};

class BandedTable : public QTableView {
    Q_OBJECT
public:
    explicit BandedTable(QWidget *parent = nullptr);
    BandedHeader *bandedHeader() const { return header_; }
    /// The current row (-1 when none).
    int currentRow() const;
    void selectRow(int row);
    /// Widens every column to show its whole title and the texts of the rows in view, and each
    /// band to show its title; a column never narrows below its present width.
    void fitColumnsToTitlesAndContents();

private:
    BandedHeader *header_;
};

}  // namespace vatrix
