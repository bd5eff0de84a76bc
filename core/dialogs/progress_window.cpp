/*
 * Runs the progress window as a cycle of Begin, Step and End, with the window's own visibility as
 * the sign that a cycle is open. Begin keeps the active window and its focused input in guarded
 * pointers and disables that window; End undoes this and forgets both. Calls are not counted, so
 * after two Begins the first End already closes the window.
 */
#include "core/dialogs/progress_window.h"

#include "core/dialogs/shared_window.h"
#include "ui_progress_window.h"

#include <QApplication>
#include <QScreen>

namespace vatrix::dialogs {

TContor &TContor::instance()
{
    return sharedWindow<TContor>();
}

TContor::TContor(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TContor>())
{
    ui->setupUi(this);
    setFixedSize(332, 65);
    setAttribute(Qt::WA_ShowWithoutActivating);
    ui->background->setDirection(GradientBand::Direction::CentreToEdges);
    ui->background->setColors(QColor(0xAC, 0xB8, 0xCC), QColor(0x52, 0x66, 0x87));
    ui->progressBar->setRange(0, 100);
}

TContor::~TContor()
{
    // Deleting the window in the middle of a cycle must not leave the owner disabled.
    End();
}

void TContor::setDescr(const QString &text)
{
    ui->descrLabel->setText(text);
}

QString TContor::descr() const
{
    return ui->descrLabel->text();
}

void TContor::setMaximum(int maximum)
{
    // A negative maximum becomes 0, and QProgressBar shows a range of 0 to 0 as a busy indicator.
    ui->progressBar->setMaximum(std::max(0, maximum));
}

int TContor::maximum() const
{
    return ui->progressBar->maximum();
}

int TContor::position() const
{
    return ui->progressBar->value();
}

void TContor::Begin()
{
    ui->progressBar->setValue(0);
    QCoreApplication::processEvents();
    if (isVisible())
        return;
    m_owner = QApplication::activeWindow();
    if (m_owner == this)
        m_owner = nullptr;
    if (m_owner) {
        m_ownerWasEnabled = m_owner->isEnabled();
        // Read before the window is disabled, because disabling takes the focus from the input.
        m_ownerFocus = m_owner->focusWidget();
        m_owner->setEnabled(false);
        m_owner->setCursor(Qt::WaitCursor);
    }
    const QRect over = m_owner ? m_owner->frameGeometry()
                               : (screen() ? screen()->availableGeometry() : QRect());
    // An owner frame of 1000 by 600 at 0,0 has its centre at 499,299; this window's centre is
    // 165,32, so it moves to 334,267.
    if (over.isValid())
        move(over.center() - rect().center());
    show();
    raise();
    QCoreApplication::processEvents();
}

void TContor::Step()
{
    if (position() >= maximum())
        return;
    ui->progressBar->setValue(position() + 1);
    QCoreApplication::processEvents();
}

void TContor::End()
{
    if (!isVisible())
        return;
    hide();
    QCoreApplication::processEvents();
    // The owner may have been closed meanwhile; QPointer then holds null.
    if (m_owner) {
        // A window that was disabled before Begin stays disabled.
        m_owner->setEnabled(m_ownerWasEnabled);
        m_owner->unsetCursor();
        // Disabling took the focus away from the input that held it; give it back.
        if (m_owner->isVisible()) {
            m_owner->activateWindow();
            if (m_ownerFocus && m_ownerFocus->isEnabled())
                m_ownerFocus->setFocus();
        }
        QCoreApplication::processEvents();
    }
    m_owner = nullptr;
    m_ownerFocus = nullptr;
}

}  // namespace vatrix::dialogs
