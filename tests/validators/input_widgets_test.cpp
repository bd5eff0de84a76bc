// The two inputs driven by real key events (offscreen): what reaches the rules, what is kept
// away from them (Delete in amounts), what a paste may bring, focus selection and the keypad.

#include "core/validators/cnp_edit.h"
#include "core/validators/numeric_edit.h"

#include "dialogs/input_window.h"
#include "qt_printers.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vatrix::validators;

namespace {

// The tests use two members of the window: input, the widget under test, and other, a second
// widget that can take the focus away.
template <class Input>
using Window = InputWindow<Input>;

// Both masks at 0 mean no digit limits, which leaves the maximum length of 10 as the bound on what
// can be typed.
TEST(TNumericF, StartsAsRightAlignedZero)
{
    TNumericF input;
    EXPECT_EQ(input.text(), QStringLiteral("0"));
    EXPECT_TRUE(input.alignment() & Qt::AlignRight);
    EXPECT_EQ(input.maxLength(), 10);
    EXPECT_EQ(input.maskInt(), 0);
    EXPECT_EQ(input.maskZec(), 0);
}

TEST(TNumericF, TypingWithinTheMasks)
{
    Window<TNumericF> w;
    w.input->setMaskInt(4);
    w.input->setMaskZec(0);
    EXPECT_EQ(w.input->selectedText(), QStringLiteral("0"));  // selected on entry

    // The first digit replaces the selected 0, so no leading zero is left in front of 2053.
    QTest::keyClicks(w.input, "2053");
    EXPECT_EQ(w.input->text(), QStringLiteral("2053"));
    // Four refusals for separate reasons: 5 would be a fifth whole digit, the point needs decimals
    // in the mask, a is no digit, and the minus is barred by a positive mask.
    QTest::keyClicks(w.input, "5.a-");
    EXPECT_EQ(w.input->text(), QStringLiteral("2053"));
    EXPECT_DOUBLE_EQ(w.input->NumericValue(), 2053.0);

    // The caret stands before a digit that Delete could remove, so an unchanged text shows that
    // the key is ignored and not merely at the end.
    QTest::keyClick(w.input, Qt::Key_Home);
    QTest::keyClick(w.input, Qt::Key_Delete);
    EXPECT_EQ(w.input->text(), QStringLiteral("2053"));

    QTest::keyClick(w.input, Qt::Key_End);
    // Removing the last digit leaves 0 instead of an empty field, so the input keeps holding a
    // number.
    for (const char *left : {"205", "20", "2", "0"}) {
        QTest::keyClick(w.input, Qt::Key_Backspace);
        EXPECT_EQ(w.input->text(), QString::fromLatin1(left));
    }
}

TEST(TNumericF, DecimalsAndTheKeypad)
{
    Window<TNumericF> w;
    w.input->setMaskInt(2);
    w.input->setMaskZec(2);
    QTest::keyClick(w.input, Qt::Key_1, Qt::KeypadModifier);
    // The keypad's separator key types "," on Romanian layouts.
    QTest::keyClick(w.input, Qt::Key_Comma, Qt::KeypadModifier, ',');
    // 3 and 1 fill the two decimals and 9 is refused, giving 1.31. numericKey refuses a plain
    // comma, so the widget has to turn the keypad's one into a point before the rules see it.
    QTest::keyClicks(w.input, "319");
    EXPECT_EQ(w.input->text(), QStringLiteral("1.31"));
    QTest::keyClick(w.input, Qt::Key_Home);
    // A 0 here would make 01.31, which the leading-zero rule refuses.
    QTest::keyClick(w.input, Qt::Key_0);
    EXPECT_EQ(w.input->text(), QStringLiteral("1.31"));
    EXPECT_DOUBLE_EQ(w.input->NumericValue(), 1.31);
}

TEST(TNumericF, SelectsItsTextWhenEnteredAgain)
{
    Window<TNumericF> w;
    QTest::keyClicks(w.input, "125");
    w.other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // QLineEdit selects its text by itself when entered with Tab but not with the mouse, so the
    // mouse reason shows that the widget does the selecting.
    w.input->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.input->selectedText(), QStringLiteral("125"));
    QTest::keyClicks(w.input, "7");
    EXPECT_EQ(w.input->text(), QStringLiteral("7"));
}

// A paste is taken whole or refused whole: blanks at the ends are trimmed, but nothing is filtered
// out of the middle and no part that would fit is kept.
TEST(RuleLineEdit, PasteTakesOnlyATextThatPassesTheRules)
{
    struct Case {
        const char *what;
        // Chooses the widget: true for the personal code, false for the amount with 7 whole digits
        // and 2 decimals.
        bool cnp;
        QString before;
        bool selectAll;
        QString clipboard;
        QKeyCombination keys;
        QString after;
    };
    const QKeyCombination ctrlV(Qt::ControlModifier, Qt::Key_V), shiftInsert(Qt::ShiftModifier, Qt::Key_Insert);
    // The rules judge the text as it would be after the paste, not the clipboard alone: 180 plus
    // ten digits makes 13 and passes, while 1 plus a full code makes 14 and leaves the 1
    // untouched. For amounts, 12345678 has eight whole digits against a mask of 7.
    const Case cases[] = {
        {"a whole CNP with blanks around", true, {}, false, QStringLiteral(" 1800304123458\r\n"), ctrlV,
         QStringLiteral("1800304123458")},
        {"Shift+Insert", true, {}, false, QStringLiteral("1800304123458"), shiftInsert, QStringLiteral("1800304123458")},
        {"the rest of a CNP after the caret", true, QStringLiteral("180"), false, QStringLiteral("0304123458"), ctrlV,
         QStringLiteral("1800304123458")},
        {"over the selection", true, QStringLiteral("2990101"), true, QStringLiteral("1800304123458"), ctrlV,
         QStringLiteral("1800304123458")},
        {"one digit too many", true, QStringLiteral("1"), false, QStringLiteral("1800304123458"), ctrlV,
         QStringLiteral("1")},
        {"a separator inside", true, {}, false, QStringLiteral("180-0304123458"), ctrlV, QString()},
        {"letters", true, QStringLiteral("12"), false, QStringLiteral("CNP"), shiftInsert, QStringLiteral("12")},
        {"an amount over the selection", false, QStringLiteral("42"), true, QStringLiteral("2900.5 "), ctrlV,
         QStringLiteral("2900.5")},
        {"too many whole digits", false, QStringLiteral("42"), true, QStringLiteral("12345678"), ctrlV,
         QStringLiteral("42")},
        {"too many decimals", false, QStringLiteral("42"), true, QStringLiteral("1.234"), ctrlV, QStringLiteral("42")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both windows are built anew for each row, so no text or selection carries over from the
        // row before.
        Window<TCNPEdit> cnp;
        Window<TNumericF> amount;
        amount.input->setMaskInt(7);
        amount.input->setMaskZec(2);
        // One branch needs the cast because the two pointer types have no common type of their
        // own; the other then converts to the shared base.
        RuleLineEdit *input = c.cnp ? static_cast<RuleLineEdit *>(cnp.input) : amount.input;
        // setText leaves the caret at the end, which is where the rows without a selection expect
        // the paste to go in.
        input->setText(c.before);
        input->setFocus();
        if (c.selectAll)
            input->selectAll();
        QGuiApplication::clipboard()->setText(c.clipboard);
        QTest::keyClick(input, c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(input->text(), c.after);
    }
}

// These are editing routes that QLineEdit handles on its own and that would change the text
// without asking the rules.
TEST(RuleLineEdit, CutUndoAndMiddleClickLeaveTheTextAlone)
{
    Window<TNumericF> w;
    QTest::keyClicks(w.input, "42");
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));
    // With everything selected, a cut that got through would empty the field.
    w.input->selectAll();
    QTest::keyClick(w.input, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(w.input, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.input, Qt::Key_K, Qt::ControlModifier);
    QTest::mouseClick(w.input, Qt::MiddleButton);
    EXPECT_EQ(w.input->text(), QStringLiteral("42"));
}

TEST(RuleLineEdit, ContextMenuOffersCopyPasteAndSelectAll)
{
    Window<TCNPEdit> w;
    w.input->setText(QStringLiteral("123"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w.input->mapToGlobal(QPoint(5, 5)));
    // sendEvent returns while the menu is still open, so it can be searched for among the
    // top-level widgets.
    QApplication::sendEvent(w.input, &event);
    QMenu *menu = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(top); m && m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr);
    // Actions are compared by object name, which does not depend on the caption's language, and
    // their order counts too.
    QStringList names;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            names << action->objectName();
    EXPECT_EQ(names, QStringList({"edit-copy", "edit-paste", "select-all"}));
    menu->close();
}

TEST(TCNPEdit, TypedCodeIsChecked)
{
    Window<TCNPEdit> w;
    EXPECT_EQ(w.input->maxLength(), 13);
    EXPECT_FALSE(w.input->corect());
    EXPECT_EQ(w.input->sex(), QStringLiteral("masculin"));
    w.input->setAcceptGol(true);
    // Read by property name through Qt's meta-object system, where a misspelt name gives an
    // invalid value that converts to false.
    EXPECT_TRUE(w.input->property("Corect").toBool());

    // The a and the dash are dropped one by one as they are typed, leaving 1900101. This differs
    // from a paste, where one wrong character refuses the whole text.
    QTest::keyClicks(w.input, "19a00-101");
    QTest::keyClick(w.input, Qt::Key_0, Qt::KeypadModifier);
    QTest::keyClicks(w.input, "00006");
    EXPECT_EQ(w.input->text(), QStringLiteral("1900101000006"));
    EXPECT_TRUE(w.input->corect());
    EXPECT_EQ(w.input->nascutLa(), QDate(1990, 1, 1));

    QTest::keyClick(w.input, Qt::Key_7);  // a fourteenth digit
    EXPECT_EQ(w.input->text(), QStringLiteral("1900101000006"));

    QTest::keyClick(w.input, Qt::Key_Backspace);
    QTest::keyClick(w.input, Qt::Key_7);
    EXPECT_FALSE(w.input->corect());
    QTest::keyClick(w.input, Qt::Key_Home);
    // Delete works here, unlike in amounts: it removes the leading 1 and the 2 takes its place.
    // Sex follows the new first digit although the code stays invalid, since 2900101 with five
    // zeros needs control digit 8.
    QTest::keyClick(w.input, Qt::Key_Delete);
    QTest::keyClick(w.input, Qt::Key_2);
    EXPECT_EQ(w.input->text(), QStringLiteral("2900101000007"));
    EXPECT_EQ(w.input->property("Sex").toString(), QStringLiteral("feminin"));

    QGuiApplication::clipboard()->setText(QStringLiteral("500-0101000006"));  // not a code: refused whole
    w.input->selectAll();
    QTest::keyClick(w.input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.input->text(), QStringLiteral("2900101000007"));

    // setText does not go through the key rules, but validity and birth date must still follow the
    // new text.
    w.input->setText(QStringLiteral("5000101000006"));  // the program may set any text
    EXPECT_TRUE(w.input->corect());
    EXPECT_EQ(w.input->nascutLa(), QDate(2000, 1, 1));
}

}  // namespace
