/*
 * Draws a table header in two storeys and sets up the table that carries it. The header's bands
 * steer three things together: sizeHint() doubles the height, paintSection() moves the titles of
 * banded columns into the lower half, and paintEvent() draws the band titles over the upper half,
 * so all three must agree on the halving. The table reads the same bands when it widens its
 * columns. Bands name columns by logical index.
 */
#include "core/widgets/banded_table.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace vatrix {

BandedHeader::BandedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void BandedHeader::setBands(const QList<ColumnBand> &bands)
{
    bands_ = bands;
    // The height depends on whether there are bands, so the layout has to ask for the size again;
    // a repaint alone would keep the old height.
    updateGeometry();
    viewport()->update();
}

const ColumnBand *BandedHeader::bandOf(int logicalIndex) const
{
    // Both ends belong to the band; where bands overlap, the first in the list wins.
    for (const ColumnBand &band : bands_)
        if (logicalIndex >= band.firstColumn && logicalIndex <= band.lastColumn)
            return &band;
    return nullptr;
}

QSize BandedHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (!bands_.isEmpty())
        size.setHeight(size.height() * 2);
    return size;
}

void BandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect area = rect;
    if (bandOf(logicalIndex))
        area.setTop(rect.top() + rect.height() / 2);  // the band title takes the upper half
    QHeaderView::paintSection(painter, area, logicalIndex);
}

void BandedHeader::paintEvent(QPaintEvent *event)
{
    // The sections come first, and the painter for the bands is opened only after the base class
    // has finished painting on the same viewport.
    QHeaderView::paintEvent(event);
    if (bands_.isEmpty())
        return;
    QPainter painter(viewport());
    const int half = viewport()->height() / 2;
    for (const ColumnBand &band : bands_) {
        int left = -1, right = -1;
        for (int column = band.firstColumn; column <= band.lastColumn; ++column) {
            if (isSectionHidden(column))
                continue;
            const int x = sectionViewportPosition(column);
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x + sectionSize(column));
        }
        if (left < 0)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, 0, right - left, half);
        option.text = band.title;
        option.textAlignment = Qt::AlignCenter;
        option.section = band.firstColumn;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

BandedTable::BandedTable(QWidget *parent) : QTableView(parent), header_(new BandedHeader(this))
{
    setHorizontalHeader(header_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setStyleSheet(QStringLiteral("QTableView { background: white; alternate-background-color: #DBE6EE; }"));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
}

int BandedTable::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void BandedTable::selectRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(row, 0));
    QTableView::selectRow(row);
    scrollTo(model()->index(row, 0));
}

void BandedTable::fitColumnsToTitlesAndContents()
{
    if (!model())
        return;
    const int columns = model()->columnCount();
    for (int c = 0; c < columns; ++c) {
        const int needed = std::max(header_->sectionSizeHint(c), sizeHintForColumn(c));
        if (needed > columnWidth(c))
            setColumnWidth(c, needed);
    }
    // A band title wider than its columns widens the band's last column.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header_) + 4;
    // Only the shortfall is added: columns of 40 and 50 under a title that needs 120 lack 30, so
    // the last column grows from 50 to 80. This must follow the loop above, because it measures
    // the widths that loop has set.
    for (const ColumnBand &band : header_->bands()) {
        int width = 0;
        for (int c = band.firstColumn; c <= band.lastColumn && c < columns; ++c)
            width += header_->isSectionHidden(c) ? 0 : columnWidth(c);
        const int title = header_->fontMetrics().horizontalAdvance(band.title) + margin;
        if (title > width && band.lastColumn < columns)
            setColumnWidth(band.lastColumn, columnWidth(band.lastColumn) + title - width);
    }
}

}  // namespace vatrix
