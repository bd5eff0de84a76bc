/*
 * Checks how the progress window holds the window it works for. Begin takes the active window as
 * owner, disables it and gives it the wait cursor; Step moves the bar up to the maximum; End hides
 * the progress and returns the owner to its earlier state. The cases around that path are a nested
 * Begin, an End alone, an owner already disabled and an owner destroyed meanwhile.
 */
#include "core/dialogs/progress_window.h"

#include "input_window.h"
#include "qt_printers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace vatrix::dialogs;

namespace {

using ActiveWindow = InputWindow<>;

TEST(TContor, BeginBlocksTheActiveWindowAndEndGivesItBack)
{
    ActiveWindow active;
    TContor progress;
    progress.setDescr(QStringLiteral("Se calculeaza ..."));
    progress.setMaximum(3);
    progress.Begin();

    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.size(), QSize(332, 65));
    EXPECT_EQ(progress.descr(), QStringLiteral("Se calculeaza ..."));
    EXPECT_EQ(progress.owner(), &active.window);
    EXPECT_FALSE(active.window.isEnabled());
    EXPECT_EQ(active.window.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(progress.position(), 0);

    for (int i = 0; i < 5; ++i)
        progress.Step();
    EXPECT_EQ(progress.position(), 3);  // full, not beyond

    progress.End();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.owner(), nullptr);
    EXPECT_TRUE(active.window.isEnabled());
    EXPECT_EQ(active.window.cursor().shape(), Qt::ArrowCursor);
    // The focus may come back only through the event loop, so the test waits up to a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return active.input->hasFocus(); }, 1000));
}

TEST(TContor, NestedBeginKeepsTheOuterOwnerAndResetsTheBar)
{
    ActiveWindow active;
    TContor progress;
    progress.setMaximum(10);
    progress.Begin();
    progress.Step();
    progress.Step();
    // The second Begin takes the bar from 2 back to 0 but must not choose a new owner.
    progress.Begin();
    EXPECT_EQ(progress.position(), 0);
    EXPECT_EQ(progress.owner(), &active.window);
    // One End undoes both Begins: the calls are not counted as levels.
    progress.End();
    EXPECT_TRUE(active.window.isEnabled());
}

TEST(TContor, EndWithoutBeginDoesNothing)
{
    ActiveWindow active;
    active.window.setEnabled(false);
    TContor progress;
    progress.End();
    EXPECT_FALSE(active.window.isEnabled());
    EXPECT_FALSE(progress.isVisible());
}

TEST(TContor, OwnerDisabledBeforeBeginStaysDisabled)
{
    ActiveWindow active;
    active.input->setEnabled(false);
    active.window.setEnabled(false);
    TContor progress;
    progress.Begin();
    ASSERT_EQ(progress.owner(), &active.window);
    progress.End();
    EXPECT_FALSE(active.window.isEnabled());
}

TEST(TContor, SurvivesItsOwnerClosingMeanwhile)
{
    auto active = std::make_unique<ActiveWindow>();  // closed before End
    TContor progress;
    progress.setMaximum(1);
    progress.Begin();
    EXPECT_NE(progress.owner(), nullptr);
    // Destroys the owner while the progress runs; owner() then reads null and End has to manage
    // without it.
    active.reset();
    EXPECT_EQ(progress.owner(), nullptr);
    progress.End();
    EXPECT_FALSE(progress.isVisible());
}

TEST(TContor, StepsWithoutMaximumStayAtZero)
{
    TContor progress;
    progress.setMaximum(0);
    progress.Step();
    EXPECT_EQ(progress.position(), 0);
}

}  // namespace
