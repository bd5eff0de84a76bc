#include "core/dialogs/problem_balloon.h"

#include "qt_printers.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vatrix::dialogs;

namespace {

struct Form {
    QWidget window;
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus();
    }
};

TEST(ShowProblem, PointsAtTheInputWithoutTakingTheFocus)
{
    Form form;
    ProblemBalloon &balloon = ProblemBalloon::instance();
    ShowProblem(QStringLiteral("Numele este obligatoriu !"), form.second);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.text(), QStringLiteral("Numele este obligatoriu !"));
    EXPECT_EQ(balloon.tip(), form.second->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(balloon.width(), ProblemBalloon::kBestWidth);
    EXPECT_TRUE(form.first->hasFocus());

    // A second problem replaces the first.
    ShowProblem(QStringLiteral("CNP incorect !"), form.first);
    EXPECT_EQ(balloon.text(), QStringLiteral("CNP incorect !"));
    EXPECT_EQ(balloon.tip(), form.first->mapToGlobal(QPoint(10, 10)));

    // The next key hides it and still reaches the input.
    QTest::keyClick(form.first, Qt::Key_A);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(form.first->text(), QStringLiteral("a"));
}

TEST(ShowProblem, GoesAwayByItself)
{
    Form form;
    ProblemBalloon &balloon = ProblemBalloon::instance();
    balloon.setHideDelay(30);
    ShowProblem(QStringLiteral("Suma depaseste limita !"), form.first);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon.isVisible(); }, 2000));
    balloon.setHideDelay(5000);
}

TEST(ShowProblem, GoesAwayWithItsInput)
{
    Form form;
    auto *doomed = new QLineEdit(&form.window);
    ShowProblem(QStringLiteral("x"), doomed);
    delete doomed;
    EXPECT_FALSE(ProblemBalloon::instance().isVisible());
}

}  // namespace
