/*
 * Checks how administrator rights are asked for and how a new password is typed in.
 * LoginFlow::Login combines the stored value, the current rights and the answer given in a TForm5
 * prompt into the new rights, while TEditPassF returns a cleaned-up password. Execute() blocks
 * until its dialog closes, so a whenModal handler is arranged beforehand to type and to close it.
 * Messages are caught by a MessageLog, and a refused empty password appears in the problem
 * balloon.
 */
#include "ui/edit_password_dialog.h"
#include "ui/login_dialog.h"

#include "core/dialogs/problem_balloon.h"
#include "core/password.h"

#include "admin_test_support.h"
#include "dialogs/modal_helper.h"
#include "qt_printers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vatrix;
using namespace vatrix::dialogs;

namespace {

// Mixed capitals on purpose: the answer "secret7" must count as wrong.
const QString kPassword = QStringLiteral("Secret7");

// Computed at the first call and then shared, so the cases do not hash the same password again.
const QString &storedHash()
{
    static const QString hash = hashPassword(kPassword);
    return hash;
}

// Both dialogs call their input Parola, so one lookup serves them.
QLineEdit *input(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("Parola"));
}

TEST(TForm5, PromptIsMaskedStartsEmptyAndGivesTheTypedText)
{
    TForm5 prompt;
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Autentificare"));
    EXPECT_EQ(input(&prompt)->echoMode(), QLineEdit::Password);
    // Text left in the input before the opening must be gone when the prompt appears.
    input(&prompt)->setText(QStringLiteral("left over"));

    whenModal<TForm5>([](TForm5 *dialog) {
        EXPECT_TRUE(input(dialog)->text().isEmpty());
        // A capital, a small letter and a space: the prompt must return them exactly as typed,
        // unlike TEditPassF, which alters its text.
        QTest::keyClicks(input(dialog), QStringLiteral("Ab c"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("VerificaB")), Qt::LeftButton);
    });
    QString typed;
    EXPECT_TRUE(prompt.Execute(typed));
    EXPECT_EQ(typed, QStringLiteral("Ab c"));
    EXPECT_TRUE(input(&prompt)->text().isEmpty()) << "the password stays in the hidden window";

    whenModal<TForm5>([](TForm5 *dialog) {
        QTest::keyClicks(input(dialog), QStringLiteral("x"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("InchideB")), Qt::LeftButton);
    });
    // A marker value: a cancelled prompt must leave the caller's string alone, even though "x" was
    // typed.
    typed = QStringLiteral("unchanged");
    EXPECT_FALSE(prompt.Execute(typed));
    EXPECT_EQ(typed, QStringLiteral("unchanged"));
}

// The click on "Administrare": what is stored, what the user does at the prompt, what follows.
TEST(LoginFlow, DecisionsAndTheirMessages)
{
    enum Stored { None, Legacy, Hash };
    // NoPrompt means that the prompt must not appear at all, while Escape means that it appears
    // and is cancelled.
    enum Answer { NoPrompt, Typed, Escape };
    struct Case {
        const char *name;
        Stored stored;
        int current;
        Answer answer;
        QString typed;
        int expectedRights;
        QString title, text;  // empty: no message
        int kind;
    };
    // A stored value that is no hash counts as no password and gives full rights with a warning.
    // An empty answer is a valid choice and gives user rights; a wrong one keeps the current
    // rights, so NotLoggedIn stays NotLoggedIn and UserRights stays UserRights. Escape keeps them
    // too, but without a message.
    const Case cases[] = {
        {"no password", None, NotLoggedIn, NoPrompt, {}, AdministratorRights, QStringLiteral("Administrare"),
         QStringLiteral("\rATENTIE!\rNu aveti nicio parola!"), Warning},
        {"value of an earlier program", Legacy, NotLoggedIn, NoPrompt, {}, AdministratorRights,
         QStringLiteral("Administrare"), QStringLiteral("\rATENTIE!\rNu aveti nicio parola!"), Warning},
        {"empty answer", Hash, NotLoggedIn, Typed, {}, UserRights, QStringLiteral("Bine ati venit!"),
         QStringLiteral("Nu aveti dreptul sa modificati datele!"), Warning},
        {"wrong answer", Hash, NotLoggedIn, Typed, QStringLiteral("secret7"), NotLoggedIn, QStringLiteral("Greseala!"),
         QStringLiteral("PAROLA INCORECTA !"), Error},
        {"wrong answer keeps user rights", Hash, UserRights, Typed, QStringLiteral("Secret"), UserRights,
         QStringLiteral("Greseala!"), QStringLiteral("PAROLA INCORECTA !"), Error},
        {"right answer", Hash, NotLoggedIn, Typed, kPassword, AdministratorRights, {}, {}, 0},
        {"right answer after user", Hash, UserRights, Typed, kPassword, AdministratorRights, {}, {}, 0},
        {"escape", Hash, UserRights, Escape, {}, UserRights, {}, {}, 0},
        {"already administrator", Hash, AdministratorRights, NoPrompt, {}, AdministratorRights, {}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchInstallation installation;
        const QString stored = c.stored == None ? QString() : c.stored == Legacy ? QStringLiteral("PAROLA") : storedHash();
        installation.settings->WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), stored);
        MessageLog messages;
        TForm5 prompt;
        bool prompted = false;
        // Arranged only where a prompt is expected; a handler without a dialog would be left
        // waiting.
        if (c.answer != NoPrompt) {
            whenModal<TForm5>([&](TForm5 *dialog) {
                prompted = true;
                QTest::keyClicks(input(dialog), c.typed);
                QTest::keyClick(input(dialog), c.answer == Escape ? Qt::Key_Escape : Qt::Key_Return);
            });
        }
        EXPECT_EQ(LoginFlow::Login(*installation.settings, prompt, c.current), c.expectedRights);
        // Works both ways: the prompt must appear where it is needed and stay away where the
        // decision is already clear.
        EXPECT_EQ(prompted, c.answer != NoPrompt);
        if (c.title.isEmpty()) {
            EXPECT_TRUE(messages.seen.empty());
        } else {
            const MessageRequest shown = messages.only();
            EXPECT_EQ(shown.title, c.title);
            EXPECT_EQ(shown.text, c.text);
            EXPECT_EQ(shown.buttons, int(OK));
            EXPECT_EQ(shown.kind, c.kind);
        }
    }
}

TEST(TEditPassF, UpperCasesAsTypedAndRefusesAnEmptyPassword)
{
    TEditPassF dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Schimbare parola"));
    EXPECT_EQ(input(&dialog)->maxLength(), 40);
    EXPECT_EQ(input(&dialog)->echoMode(), QLineEdit::Normal);

    whenModal<TEditPassF>([](TEditPassF *d) {
        QLineEdit *edit = input(d);
        auto *memorize = d->findChild<QPushButton *>(QStringLiteral("MemoreazaB"));
        QTest::keyClicks(edit, QStringLiteral("   "));
        QTest::mouseClick(memorize, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(ProblemBalloon::instance().isVisible());
        EXPECT_EQ(ProblemBalloon::instance().text(), QStringLiteral("Nu ati scris nicio parola!"));

        // The result begins with a single space, the one typed here, so the three refused spaces
        // are no longer in the input.
        QTest::keyClicks(edit, QStringLiteral(" cont  \"nou\" x"));
        EXPECT_EQ(edit->text(), QStringLiteral(" CONT  \"NOU\" X"));
        // Enter goes on to the buttons; it does not store.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), memorize);
        QTest::mouseClick(memorize, Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute());
    // Spaces at the ends and the quotes are dropped and the double space becomes one, but only in
    // the returned password; the input still showed them.
    EXPECT_EQ(dialog.password(), QStringLiteral("CONT NOU X"));

    // The same dialog is opened again: it must start empty, and after Escape password() must not
    // return the earlier CONT NOU X.
    whenModal<TEditPassF>([](TEditPassF *d) {
        EXPECT_TRUE(input(d)->text().isEmpty());
        QTest::keyClicks(input(d), QStringLiteral("abc"));
        QTest::keyClick(input(d), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.password().isEmpty());
}

}  // namespace
