#pragma once
// Acts on a modal dialog once it is shown, so a test can call a function that blocks in exec().

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtWidgets/qtestsupport_widgets.h>

#include <gtest/gtest.h>

#include <functional>

/// Calls `act` with the first modal widget of type T to appear. When none is acted on within a
/// few seconds, the test fails and any modal widget is closed so that the test cannot hang.
template <class T>
void whenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<T *>(modal); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // Keys go to the active window: on a loaded machine its activation may come a moment later.
            QTest::qWaitForWindowActive(dialog);
            act(dialog);
        } else if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected modal dialog did not appear";
            if (modal)
                modal->close();
        }
    });
    timer->start();
}
