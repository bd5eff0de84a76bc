/*
 * Measures how readable a window's labels are from its rendered pixels instead of its palette.
 * labelContrasts grabs the window into an image once, then scans the columns and rows of each
 * visible label with text. mostFrequent picks a line's background, contrastRatio compares the
 * line's pixels with it, and the highest ratio found becomes the label's result.
 */
#include "contrast.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace vatrix::testing {

namespace {

double luminance(QColor c)
{
    // Undoes the sRGB encoding, since the weights below hold for linear light: 0 stays 0 and 255
    // becomes 1.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

double contrastRatio(QColor a, QColor b)
{
    // The lighter colour goes on top whatever the argument order; black and white give (1 + 0.05)
    // / (0 + 0.05) = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// The most frequent colour among `pixels`.
QRgb mostFrequent(const QList<QRgb> &pixels)
{
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int most = -1;
    // On a tie the colour that reached the count first wins; an empty list returns 0.
    for (QRgb p : pixels)
        if (int n = ++counts[p]; n > most)
            most = n, best = p;
    return best;
}

}  // namespace

QList<LabelContrast> labelContrasts(QWidget *window)
{
    QList<LabelContrast> out;
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Image pixels per logical pixel: a window 400 wide grabbed 800 wide gives 2. The max avoids a
    // division by zero.
    const qreal scale = image.width() / qreal(std::max(1, window->width()));
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // findChildren also reaches labels in child windows, which are not part of this image.
        if (label->window() != window || !label->isVisibleTo(window) || label->text().trimmed().isEmpty())
            continue;
        const QRect area(label->mapTo(window, QPoint(0, 0)) * scale, label->size() * scale);
        const QRect r = area & image.rect();
        if (r.isEmpty())
            continue;
        // Bands behind labels are gradients, across or along: each pixel is judged against the
        // background of its own column and of its own row, and the text is the pixel that
        // stands out most.
        LabelContrast c;
        c.label = label->objectName() + QStringLiteral(" \"") + label->text() + u'"';
        auto judge = [&](const QList<QRgb> &line) {
            const QColor background(mostFrequent(line));
            for (QRgb p : line) {
                const double ratio = contrastRatio(QColor(p), background);
                if (ratio > c.ratio)
                    c.ratio = ratio, c.text = QColor(p), c.background = background;
            }
        };
        for (int x = r.left(); x <= r.right(); ++x) {
            QList<QRgb> column;
            for (int y = r.top(); y <= r.bottom(); ++y)
                column << (image.pixel(x, y) & 0xFFFFFF);
            judge(column);
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QList<QRgb> row;
            for (int x = r.left(); x <= r.right(); ++x)
                row << (image.pixel(x, y) & 0xFFFFFF);
            judge(row);
        }
        out << c;
    }
    return out;
}

}  // namespace vatrix::testing
