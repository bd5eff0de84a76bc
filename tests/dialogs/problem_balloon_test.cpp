/*
 * Checks the warning balloon that points at an input. ShowProblem fills the one shared balloon,
 * places it just below the given widget and gives that widget the focus. The tests reach the
 * balloon through ProblemBalloon::instance(), so what one test changes on it, such as the hide
 * delay, is still there for the next.
 */
#include "core/dialogs/problem_balloon.h"

#include "input_window.h"
#include "qt_printers.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vatrix::dialogs;

namespace {

QRect globalRect(QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

TEST(ShowProblem, PointsFromBelowTheInputAndPutsTheFocusThere)
{
    InputWindow<> form;
    ProblemBalloon &balloon = ProblemBalloon::instance();
    ShowProblem(QStringLiteral("Numele este obligatoriu !"), form.other);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.text(), QStringLiteral("Numele este obligatoriu !"));
    // The tip is 10 pixels in from the left and at y = height, one row below the input's last row,
    // height - 1.
    EXPECT_EQ(balloon.tip(), form.other->mapToGlobal(QPoint(10, form.other->height())));
    EXPECT_FALSE(balloon.geometry().intersects(globalRect(form.other)));
    EXPECT_EQ(balloon.width(), ProblemBalloon::kBestWidth);
    EXPECT_TRUE(form.other->hasFocus());
    EXPECT_FALSE(balloon.isActiveWindow());

    // A second problem replaces the first.
    ShowProblem(QStringLiteral("CNP incorect !"), form.input);
    EXPECT_EQ(balloon.text(), QStringLiteral("CNP incorect !"));
    EXPECT_EQ(balloon.tip(), form.input->mapToGlobal(QPoint(10, form.input->height())));
    EXPECT_FALSE(balloon.geometry().intersects(globalRect(form.input)));
    EXPECT_TRUE(form.input->hasFocus());

    // The next key hides it and still reaches the input.
    QTest::keyClick(form.input, Qt::Key_A);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(form.input->text(), QStringLiteral("a"));
}

TEST(ShowProblem, GoesAwayByItself)
{
    InputWindow<> form;
    ProblemBalloon &balloon = ProblemBalloon::instance();
    // Shortened to 30 ms so that the wait ends long before its limit of 2000 ms.
    balloon.setHideDelay(30);
    ShowProblem(QStringLiteral("Suma depaseste limita !"), form.input);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon.isVisible(); }, 2000));
    // Put back because later tests share the same balloon.
    balloon.setHideDelay(5000);
}

TEST(ShowProblem, GoesAwayWithItsInput)
{
    InputWindow<> form;
    auto *doomed = new QLineEdit(&form.window);
    ShowProblem(QStringLiteral("x"), doomed);
    delete doomed;
    EXPECT_FALSE(ProblemBalloon::instance().isVisible());
}

}  // namespace
