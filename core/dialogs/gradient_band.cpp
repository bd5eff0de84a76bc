/*
 * Paints a widget as a row of flat strips whose colours run from one set colour to the other. The
 * setters only store values and request a repaint; the strips are worked out from the current size
 * at each paint.
 */
#include "core/dialogs/gradient_band.h"

#include <QPainter>

namespace vatrix::dialogs {

GradientBand::GradientBand(QWidget *parent)
    : QWidget(parent)
{
    // The strips cover the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBand::setColors(const QColor &from, const QColor &to)
{
    m_from = from;
    m_to = to;
    update();
}

void GradientBand::setDirection(Direction direction)
{
    m_direction = direction;
    update();
}

QColor GradientBand::stepColor(const QColor &from, const QColor &to, int step, int steps)
{
    if (steps <= 1)
        return from;
    // The guard above keeps the divisor from being zero. From 0 to 255 in 64 steps, step 32 gives
    // 129 and step 63 exactly 255.
    auto mix = [&](int a, int b) { return a + (b - a) * step / (steps - 1); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

void GradientBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Step i covers the strip [x(i), x(i + 1)) counted from where `from` sits.
    auto strip = [](int i, int span) { return span * i / kSteps; };
    for (int i = 0; i < kSteps; ++i) {
        const QColor color = stepColor(m_from, m_to, i, kSteps);
        if (m_direction == Direction::RightToLeft) {
            const int right = w - strip(i, w);
            const int left = w - strip(i + 1, w);
            painter.fillRect(QRect(left, 0, right - left, h), color);
        } else {
            // Rounded up so that odd widths leave no gap: width 5 gives half 3, the right side
            // covers 2 to 4 and the left -1 to 1, clipped at the edge.
            const int half = (w + 1) / 2;
            const int inner = strip(i, half);
            const int outer = strip(i + 1, half);
            painter.fillRect(QRect(w / 2 + inner, 0, outer - inner, h), color);
            painter.fillRect(QRect(w / 2 - outer, 0, outer - inner, h), color);
        }
    }
}

}  // namespace vatrix::dialogs
