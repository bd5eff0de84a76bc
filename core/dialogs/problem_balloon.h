#pragma once
// The warning balloon "Problema !" that points at an input a window refuses, from just below
// it. It does not block and does not take the focus, which goes to the input; it goes away by
// itself after a few seconds, at the next key or click, or when its input goes away.

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class ProblemBalloon;
}

namespace vatrix::dialogs {

class ProblemBalloon : public QWidget
{
    Q_OBJECT

public:
    /// The program's shared balloon: a new problem replaces the one shown.
    static ProblemBalloon &instance();

    explicit ProblemBalloon(QWidget *parent = nullptr);
    ~ProblemBalloon() override;

    /// Shows `text` below the control, its tip on the control's lower edge 10 pixels from the left.
    void showAt(const QString &text, QWidget *control);

    QString text() const;
    /// The screen point the balloon's tip touches.
    QPoint tip() const;
    /// How long the balloon stays, 5 seconds unless changed.
    void setHideDelay(int milliseconds) { m_hideTimer.setInterval(milliseconds); }

    static constexpr int kBestWidth = 300;
    static constexpr int kTipOffset = 20;  ///< tip's distance from the balloon's left edge

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    /// The balloon's outline: a rounded body with the tip above it.
    QPainterPath outline() const;
    std::unique_ptr<Ui::ProblemBalloon> ui;
    QTimer m_hideTimer;
    QPointer<QWidget> m_control;
};

/// Puts the focus in `control` and shows the warning balloon with `text` below it.
void ShowProblem(const QString &text, QWidget *control);

}  // namespace vatrix::dialogs
