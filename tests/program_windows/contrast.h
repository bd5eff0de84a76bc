#pragma once
// How well the labels of a rendered window stand out from what is behind them.

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace vatrix::testing {

/// WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(QColor a, QColor b);

struct LabelContrast {
    QString label;  // object name and text
    QColor text, background;
    double ratio = 0;
};

/// Renders `window` and measures every visible label with text: the background of a pixel is
/// the most frequent colour of its column (or row) within the label, the text the pixel that
/// differs most from its background.
QList<LabelContrast> labelContrasts(QWidget *window);

}  // namespace vatrix::testing
