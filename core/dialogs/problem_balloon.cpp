#include "core/dialogs/problem_balloon.h"

#include "core/dialogs/shared_window.h"
#include "ui_problem_balloon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace vatrix::dialogs {

namespace {
constexpr int kTipHeight = 10;
const QColor kFill(0xFF, 0xFF, 0xE1);
const QColor kBorder(0x76, 0x76, 0x76);
}  // namespace

ProblemBalloon &ProblemBalloon::instance()
{
    return sharedWindow<ProblemBalloon>();
}

ProblemBalloon::ProblemBalloon(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::ProblemBalloon>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    ui->pictureLabel->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(16, 16));
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(5000);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

ProblemBalloon::~ProblemBalloon()
{
    qApp->removeEventFilter(this);
}

void ProblemBalloon::showAt(const QString &text, QWidget *control)
{
    ui->textLabel->setText(text);
    m_control = control;
    // The tip touches the input's lower edge, so the balloon lies below it and the first click
    // into the input reaches the input.
    const QPoint anchor = control ? control->mapToGlobal(QPoint(std::min(10, control->width() / 2), control->height()))
                                  : QCursor::pos();
    setFixedWidth(kBestWidth);
    setFixedHeight(layout()->heightForWidth(kBestWidth) > 0 ? layout()->heightForWidth(kBestWidth)
                                                            : sizeHint().height());
    move(anchor - QPoint(kTipOffset, 0));
    if (control) {
        // Hide together with the input's window.
        connect(control, &QObject::destroyed, this, &QWidget::hide, Qt::UniqueConnection);
    }
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    show();
    raise();
    m_hideTimer.start();
}

QString ProblemBalloon::text() const
{
    return ui->textLabel->text();
}

QPoint ProblemBalloon::tip() const
{
    return pos() + QPoint(kTipOffset, 0);
}

bool ProblemBalloon::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        if (isVisible())
            hide();
        break;
    default:
        break;
    }
    return false;  // the key or click goes on to its widget
}

void ProblemBalloon::hideEvent(QHideEvent *event)
{
    m_hideTimer.stop();
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

QPainterPath ProblemBalloon::outline() const
{
    const QRectF body = QRectF(rect()).adjusted(0.5, kTipHeight + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath pointer;
    pointer.moveTo(kTipOffset, 0.5);
    pointer.lineTo(kTipOffset, body.top() + 1);
    pointer.lineTo(kTipOffset + 14, body.top() + 1);
    pointer.closeSubpath();
    return path.united(pointer);
}

void ProblemBalloon::resizeEvent(QResizeEvent *event)
{
    // A translucent window is see-through only where a compositor runs; elsewhere (a plain X
    // session, a remote desktop) the corners and the room beside the tip would show black. The
    // mask cuts the window to its outline everywhere.
    setMask(QRegion(outline().toFillPolygon().toPolygon(), Qt::WindingFill));
    QWidget::resizeEvent(event);
}

void ProblemBalloon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kBorder);
    painter.setBrush(kFill);
    painter.drawPath(outline());
}

void ShowProblem(const QString &text, QWidget *control)
{
    // The clerk fixes the input at once: the focus goes there, not back to the button pressed.
    if (control && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
    ProblemBalloon::instance().showAt(text, control);
}

}  // namespace vatrix::dialogs
