/*
 * Fills a widget with a left-to-right blend of two colours and puts an optional white bold caption
 * on it; each setter stores its value and asks for a repaint.
 */
#include "core/widgets/gradient_panel.h"

#include <QLinearGradient>
#include <QPainter>

namespace vatrix {

GradientPanel::GradientPanel(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(32);
}

void GradientPanel::setStartColor(const QColor &c) { start_ = c; update(); }
void GradientPanel::setEndColor(const QColor &c) { end_ = c; update(); }
void GradientPanel::setCaption(const QString &text) { caption_ = text; update(); }

void GradientPanel::setColors(const QColor &start, const QColor &end)
{
    start_ = start;
    end_ = end;
    update();
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Both ends have the same y, so the colour changes only from left to right, whatever the
    // panel's height.
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, start_);
    gradient.setColorAt(1, end_);
    painter.fillRect(rect(), gradient);
    if (!caption_.isEmpty()) {
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    }
}

}  // namespace vatrix
