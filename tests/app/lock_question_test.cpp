// The windows' answer to a lock wait that ran out: the clerk's "Da" waits again, "Nu" gives up.
#include "app/lock_question.h"
#include "core/dialogs/message_dialog.h"
#include "core/platform/lock_wait.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/modal_helper.h"
#include "qt_printers.h"

using namespace vatrix;

TEST(LockQuestion, TheClerkChoosesBetweenWaitingAgainAndGivingUp)
{
    static int argc = 1;
    static char name[] = "lock_question_tests";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    InstallLockQuestion();
    platform::SetLockWaitMilliseconds(50);

    struct Answer {
        dialogs::MessageButton button;
        bool expected;
    };
    for (const Answer a : {Answer{dialogs::Da, true}, Answer{dialogs::Nu, false}}) {
        bool released = false;  // the other PC lets go only after a "Da"
        QString shownText;
        whenModal<dialogs::TErori>([&](dialogs::TErori *d) {
            shownText = d->text();
            released = a.button == dialogs::Da;
            d->button(a.button)->click();
        });
        const bool locked = platform::WaitForLock([&] { return released; }, QStringLiteral("Cereri.dbf"));
        EXPECT_EQ(locked, a.expected);
        EXPECT_TRUE(shownText.contains("Cereri.dbf")) << shownText.toStdString();
        EXPECT_TRUE(shownText.contains("Mai astept?")) << shownText.toStdString();
    }
    platform::SetLockTimeoutHandler({});
}
