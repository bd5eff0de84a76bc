#pragma once
// TContor: the progress window of long operations. Begin disables the active window (the
// user cannot start anything else meanwhile) and shows the bar; Step advances it; End gives the
// window back. Pending events are let through at every step so the interface repaints.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TContor;
}

namespace vatrix::dialogs {

class TContor : public QWidget
{
    Q_OBJECT

public:
    /// The program's shared progress window.
    static TContor &instance();

    explicit TContor(QWidget *parent = nullptr);
    ~TContor() override;

    /// The caption line; set before Begin.
    void setDescr(const QString &text);
    QString descr() const;
    /// The number of steps that fill the bar; set before Begin.
    void setMaximum(int maximum);
    int maximum() const;
    int position() const;

    /// Resets the bar to 0. When not shown yet: disables the active window, gives it the wait
    /// cursor and shows the progress window over it. Nested calls only reset the bar.
    void Begin();
    /// One step forward; nothing once the bar is full.
    void Step();
    /// Hides the window and gives the remembered window back its state, cursor and focus.
    /// Nothing when the window is not shown.
    void End();

    /// The window disabled by Begin, while shown.
    QWidget *owner() const { return m_owner; }

private:
    std::unique_ptr<Ui::TContor> ui;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_ownerFocus;
    bool m_ownerWasEnabled = true;
};

}  // namespace vatrix::dialogs
