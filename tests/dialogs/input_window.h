#pragma once
// A shown, active window with the input under test (focused) and a second input to move the
// focus to.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

template <class Input = QLineEdit>
struct InputWindow {
    QWidget window;
    Input *input = new Input;
    QLineEdit *other = new QLineEdit;

    InputWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(input);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        input->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};
