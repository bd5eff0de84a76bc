/*
 * Checks the message dialog in three ways: the helpers that compute button positions and look, a
 * TErori that is prepared but not shown, and calls to Mesaj that wait for an answer. That answer
 * comes either from a ScopedMessageAnswerer, which receives the request and returns the pressed
 * button, or from a whenModal callback acting on the displayed TErori. The callback has to be
 * armed before Mesaj, which does not return until the dialog closes. Buttons combine as flags,
 * while Mesaj returns 6 for Da, 7 for Nu, 1 for OK and 2 for Renunt or no choice.
 */
#include "core/dialogs/message_dialog.h"

#include "core/dialogs/progress_window.h"

#include "input_window.h"
#include "modal_helper.h"
#include "qt_printers.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vatrix::dialogs;

namespace {

TEST(MessageButtonLefts, OneInTheMiddleMoreSpreadEvenly)
{
    EXPECT_EQ(messageButtonLefts(0), QList<int>());
    // In a dialog 339 wide, a 72 wide button at 134 leaves 133 to its right, which is as central
    // as whole pixels allow.
    EXPECT_EQ(messageButtonLefts(1), QList<int>({134}));
    EXPECT_EQ(messageButtonLefts(2), QList<int>({65, 203}));
    EXPECT_EQ(messageButtonLefts(3), QList<int>({30, 133, 236}));
    EXPECT_EQ(messageButtonLefts(4), QList<int>({10, 93, 176, 259}));
}

TEST(MessageLook, KindsChooseCaptionColoursAndSound)
{
    struct Case { int kind; const char *caption; QRgb from, to; bool beep; };
    // Kinds outside 0 to 3, here 7 and -1, fall back to the error look, beep included.
    const Case cases[] = {
        {0, "Atentie !", 0xB7B18A, 0x383623, false},
        {1, "Eroare", 0xFFD5D5, 0xFF0000, true},
        {2, "Informatie", 0xE1DEFA, 0x0000BB, false},
        {3, "Confirmare", 0x81A2D3, 0x365F9C, false},
        {7, "Eroare", 0xFFD5D5, 0xFF0000, true},
        {-1, "Eroare", 0xFFD5D5, 0xFF0000, true},
    };
    for (const Case &c : cases) {
        const MessageLook look = messageLook(c.kind);
        EXPECT_EQ(look.caption, QString::fromLatin1(c.caption)) << c.kind;
        EXPECT_EQ(look.from.rgb() & 0xFFFFFF, c.from) << c.kind;
        EXPECT_EQ(look.to.rgb() & 0xFFFFFF, c.to) << c.kind;
        EXPECT_EQ(look.beep, c.beep) << c.kind;
    }
}

TEST(TErori, PreparePlacesButtonsTextAndLook)
{
    TErori dialog;
    // The return value is the number of buttons offered, and the leading carriage return in the
    // text becomes a newline.
    EXPECT_EQ(dialog.prepare(QStringLiteral("Stergere"), QStringLiteral("\rStergeti cererea ?"), Da | Nu, Confirmation), 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Confirmare"));
    EXPECT_EQ(dialog.title(), QStringLiteral("Stergere"));
    EXPECT_EQ(dialog.text(), QStringLiteral("\nStergeti cererea ?"));
    EXPECT_EQ(dialog.bandFrom(), QColor(0x81, 0xA2, 0xD3));
    EXPECT_EQ(dialog.size(), QSize(339, 171));

    // The dialog is never shown, so isVisible() would be false for each button; isHidden()
    // reflects the explicit choice made by prepare().
    EXPECT_FALSE(dialog.button(Da)->isHidden());
    EXPECT_FALSE(dialog.button(Nu)->isHidden());
    EXPECT_TRUE(dialog.button(OK)->isHidden());
    EXPECT_TRUE(dialog.button(Renunt)->isHidden());
    EXPECT_EQ(dialog.button(Da)->x(), 65);
    EXPECT_EQ(dialog.button(Nu)->x(), 203);
    EXPECT_EQ(dialog.button(Da)->size(), QSize(72, 25));
    EXPECT_EQ(dialog.button(Da)->text(), QStringLiteral("&Da"));
    EXPECT_EQ(dialog.button(Renunt)->text(), QStringLiteral("&Renunt"));

    // Reused for another message: display order Da, Nu, Renunt, OK.
    EXPECT_EQ(dialog.prepare(QString(), QStringLiteral("a\r\nb"), Da | Nu | OK | Renunt, Warning), 4);
    // A "\r\n" pair collapses into one newline instead of two.
    EXPECT_EQ(dialog.text(), QStringLiteral("a\nb"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Atentie !"));
    EXPECT_EQ(dialog.button(Da)->x(), 10);
    EXPECT_EQ(dialog.button(Nu)->x(), 93);
    EXPECT_EQ(dialog.button(Renunt)->x(), 176);
    EXPECT_EQ(dialog.button(OK)->x(), 259);
    EXPECT_FALSE(dialog.button(OK)->isHidden());
}

TEST(Mesaj, AnswererStandsInForTheUser)
{
    MessageRequest seen;
    int pressed = 0;
    // Captures by reference, so each case below sets its answer in pressed just before calling
    // Mesaj.
    ScopedMessageAnswerer answerer([&](const MessageRequest &request) {
        seen = request;
        return pressed;
    });
    // Returning 0 means no button was pressed: it gives 2 even though Renunt was not offered.
    const struct { int buttons; int pressed; int result; } cases[] = {
        {Da | Nu, Da, 6}, {Da | Nu, Nu, 7}, {Da | Nu, 0, 2}, {OK, OK, 1}, {OK | Renunt, Renunt, 2},
    };
    for (const auto &c : cases) {
        pressed = c.pressed;
        EXPECT_EQ(Mesaj(QStringLiteral("T"), QStringLiteral("x"), c.buttons, Error), c.result);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
    EXPECT_EQ(seen.title, QStringLiteral("T"));
    EXPECT_EQ(seen.kind, int(Error));

    // An empty set asks nobody and answers 2.
    seen = MessageRequest{};
    EXPECT_EQ(Mesaj(QStringLiteral("T"), QStringLiteral("x"), 0, Information), 2);
    EXPECT_EQ(seen.buttons, 0);
    // The answerer would have stored "T" here, so an empty title proves it was not called.
    EXPECT_EQ(seen.title, QString());
}

TEST(MesajDeathTest, AnswererPressingAHiddenButtonStopsTheRun)
{
    // The threadsafe style re-executes the test binary for the child process instead of continuing
    // from a bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ScopedMessageAnswerer answerer([](const MessageRequest &) { return int(Da); });
            Mesaj(QStringLiteral("T"), QStringLiteral("x"), OK, Information);
        },
        "not among");
}

// The real dialog, shown modally and answered with keys and clicks.
TEST(Mesaj, RealDialogAnswersKeysAndClicks)
{
    struct Case {
        const char *name;
        int buttons;
        std::function<void(TErori *)> act;
        int result;
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Sends the key to the focused child, as a real keyboard would, or to the dialog itself
        // when nothing has focus.
        return [k, m](TErori *d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, k, m); };
    };
    // In the hidden button case, a D that still triggered Da would return 6, so getting 2 shows
    // that Escape gave the answer.
    const Case cases[] = {
        {"Escape with Da/Nu", Da | Nu, key(Qt::Key_Escape), 2},
        {"Enter presses the first button", Da | Nu, key(Qt::Key_Return), 6},
        {"Alt+N", Da | Nu, key(Qt::Key_N, Qt::AltModifier), 7},
        {"N alone", Da | Nu, key(Qt::Key_N), 7},
        {"D for a hidden button does nothing, then Escape",
         OK, [](TErori *d) { QTest::keyClick(d, Qt::Key_D); QTest::keyClick(d, Qt::Key_Escape); }, 2},
        {"Enter on OK", OK, key(Qt::Key_Enter), 1},
        {"click Renunt", OK | Renunt, [](TErori *d) { QTest::mouseClick(d->button(Renunt), Qt::LeftButton); }, 2},
        {"close box", Da | Nu, [](TErori *d) { d->close(); }, 2},
    };
    for (const Case &c : cases) {
        QString caption;
        // Each whenModal call handles one dialog and then stops its timer, so it is armed again
        // for each case.
        whenModal<TErori>([&](TErori *d) {
            caption = d->windowTitle();
            c.act(d);
        });
        EXPECT_EQ(Mesaj(QStringLiteral("Titlu"), QStringLiteral("\rText"), c.buttons, Confirmation), c.result)
            << c.name;
        EXPECT_EQ(caption, QStringLiteral("Confirmare")) << c.name;
    }
}

// A failure met in a long loop is reported while the progress window holds the main window
// disabled; the message must still take the user's answer.
TEST(Mesaj, AnswerableWhileTheProgressWindowRuns)
{
    // The main window must exist before Begin(), which disables it; End() enables it again.
    InputWindow<> main;
    TContor progress;
    progress.setMaximum(10);
    progress.Begin();
    ASSERT_FALSE(main.window.isEnabled());
    bool enabled = false;
    whenModal<TErori>([&](TErori *d) {
        // Recorded inside the callback, while the dialog is still open and the progress window is
        // running.
        enabled = d->isEnabled();
        QTest::keyClick(d->focusWidget(), Qt::Key_N);
    });
    EXPECT_EQ(Mesaj(QStringLiteral("Eroare"), QStringLiteral("\rContinuati ?"), Da | Nu, Confirmation), 7);
    EXPECT_TRUE(enabled);
    progress.End();
    EXPECT_TRUE(main.window.isEnabled());
}

}  // namespace
