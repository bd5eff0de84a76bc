#pragma once
// The stepped colour gradient behind the message dialog's bands and the progress window.

#include <QColor>
#include <QWidget>

namespace vatrix::dialogs {

class GradientBand : public QWidget
{
    Q_OBJECT

public:
    enum class Direction {
        RightToLeft,    ///< `from` at the right edge, `to` at the left
        CentreToEdges,  ///< `from` in the middle, `to` at both side edges
    };

    explicit GradientBand(QWidget *parent = nullptr);

    void setColors(const QColor &from, const QColor &to);
    void setDirection(Direction direction);
    QColor fromColor() const { return m_from; }
    QColor toColor() const { return m_to; }

    /// The colour of step `step` of `steps` going from `from` (step 0) to `to` (last step).
    static QColor stepColor(const QColor &from, const QColor &to, int step, int steps);

    static constexpr int kSteps = 64;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_from = Qt::white;
    QColor m_to = Qt::black;
    Direction m_direction = Direction::RightToLeft;
};

}  // namespace vatrix::dialogs
