/*
 * Drives the member dialog as a user would, by filling its inputs and pressing B1 or Enter, and
 * checks what it refuses, cleans, empties and saves. The usual path is setValues for the inputs,
 * prepare for the title and the key of the member being changed (an empty key means adding), then
 * a click on B1, after which saved(), result(), values() and the balloon are compared. The balloon
 * is one shared instance, so its text outlives a click unless a test resets it. Tests about a CNP
 * already in use need seedMembers before the dialog is used.
 */
#include "applications/member_dialog.h"
#include "dialogs_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// The weighted digit sum is 165 and 165 % 11 is 0, so validCnp appends 0.
const QString kCnpTaken = validCnp("180010112345");    // member 10101 of application nr. 7 of the month
// Here the sum is 219 and 219 % 11 is 10, which does not fit one digit, so the control digit
// becomes 1.
const QString kCnpElsewhere = validCnp("285020212345");  // only in a member of the next month
const QString kCnpFree = validCnp("190030312345");

// A member key is its application's key followed by 01, so 10101 belongs to application 101; tests
// pass these keys back as the member being modified. The number and date that a clash reports are
// stored on the application, not on the member.
void seedMembers(Store &store)
{
    addApplication(store, {101, kWorkMonth, 7, QStringLiteral("POPESCU ION"), QStringLiteral("APROBAT"), {}, QDate(2026, 11, 3)});
    addApplication(store, {102, kWorkMonth, 8, QStringLiteral("IONESCU ANA")});
    addApplication(store, {201, kWorkMonth + 1, 3, QStringLiteral("POPESCU ION")});
    const auto member = [&](qint64 nrom, qint64 application, const QString &cnp) {
        store.db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)"),
                        {nrom, application, QStringLiteral("MEMBRU"), cnp, QStringLiteral("100.00"), QStringLiteral("adult")});
    };
    member(10101, 101, kCnpTaken);
    // This member starts with a CNP of its own, so changing 10201 to kCnpTaken is a clash with
    // somebody else's row.
    member(10201, 102, validCnp("170040412345"));
    member(20101, 201, kCnpElsewhere);
}

}  // namespace

// The name is checked before the CNP: the first two rows have both wrong and must complain about
// the name only. Quotes and blanks alone do not count as a name. The short CNP has 11 digits, and
// the wrong control digit is 1 where the sum asks for 0.
TEST(MemberDialog, RefusesMissingNameOrBadCnp)
{
    DialogFixture f;
    TAddMembru d(*f.session);
    d.show();
    struct Case {
        const char *what;
        QString name, cnp, balloon;
        const char *at;
    } cases[] = {
        {"blank name, even with a bad CNP", QStringLiteral("   "), QStringLiteral("12"), QStringLiteral("Lipseste numele omului!"), "Titular"},
        {"a name of quotes only", QStringLiteral("\" \""), QStringLiteral("12"), QStringLiteral("Lipseste numele omului!"), "Titular"},
        {"empty CNP", QStringLiteral("POP ION"), QString(), QStringLiteral("CNP aiurit!"), "CNP"},
        {"short CNP", QStringLiteral("POP ION"), QStringLiteral("18001011234"), QStringLiteral("CNP aiurit!"), "CNP"},
        {"wrong control digit", QStringLiteral("POP ION"), wrongControlCnp("180010112345"), QStringLiteral("CNP aiurit!"), "CNP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.setValues({c.name, c.cnp, Currency(), QStringLiteral("adult")});
        d.prepare(QStringLiteral("Adauga membru"), {});
        expectRefusal(d, "B1", c.balloon, c.at);
        EXPECT_FALSE(d.saved());
        // A new QDialog also reports Rejected, so this shows that no refusal accepted the dialog.
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // Refusals are told by the balloon alone, without a message box.
    EXPECT_TRUE(f.messages.isEmpty());
}

// A CNP clashes with any other member of the work month, whatever the application, but not with
// members of other months. The member being modified is left out by its key; otherwise saving it
// with its own CNP would be refused.
TEST(MemberDialog, CnpAlreadyInTheWorkMonth)
{
    DialogFixture f;
    seedMembers(*f.store);
    TAddMembru d(*f.session);
    struct Case {
        const char *what;
        QString memberKey, cnp;
        bool saved;
    } cases[] = {
        {"adding a CNP of another application of the month", {}, kCnpTaken, false},
        {"modifying another member to that CNP", QStringLiteral("10201"), kCnpTaken, false},
        {"modifying the member that has it", QStringLiteral("10101"), kCnpTaken, true},
        {"a CNP known only in another month", {}, kCnpElsewhere, true},
        {"a CNP nobody has", {}, kCnpFree, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.setValues({QStringLiteral("POPESCU MARIA"), c.cnp, Currency::fromLei(5), QStringLiteral("partener")});
        d.prepare(c.memberKey.isEmpty() ? QStringLiteral("Adauga membru") : QStringLiteral("Modificare membru"), c.memberKey);
        // One dialog serves all rows, so the result is put back before the click and Accepted can
        // only come from this row.
        d.setResult(QDialog::Rejected);
        resetBalloon(&d);
        child<QPushButton>(d, "B1")->click();
        EXPECT_EQ(d.saved(), c.saved);
        EXPECT_EQ(d.result(), c.saved ? QDialog::Accepted : QDialog::Rejected);
        // Number 7 and the date are those of application 101, which has the clashing member. After
        // a save the marker from resetBalloon must still stand.
        EXPECT_EQ(balloonText(), c.saved ? QStringLiteral("-") : QStringLiteral("CNP existent la Membru, cererea nr.7/03.11.2026"));
        EXPECT_TRUE(child<QPushButton>(d, "B1")->isEnabled());
    }
}

TEST(MemberDialog, FindMemberInMonthNamesTheApplication)
{
    DialogFixture f;
    seedMembers(*f.store);
    const auto clash = FindMemberInMonth(*f.store, kWorkMonth, kCnpTaken, std::nullopt);
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->number, 7);
    EXPECT_EQ(clash->date, QDate(2026, 11, 3));
    // 10101 is the only seeded member of this month with the CNP, so leaving it out leaves nothing
    // to find.
    EXPECT_FALSE(FindMemberInMonth(*f.store, kWorkMonth, kCnpTaken, 10101));
    EXPECT_TRUE(FindMemberInMonth(*f.store, kWorkMonth + 1, kCnpElsewhere, std::nullopt));
    // A quote in the searched text is data, not SQL.
    EXPECT_FALSE(FindMemberInMonth(*f.store, kWorkMonth, QStringLiteral("1\" OR \"1\"=\"1"), std::nullopt));
}

TEST(MemberDialog, SaveCleansTheNameAndRewritesTheIncome)
{
    DialogFixture f;
    TAddMembru d(*f.session);
    d.setValues({{}, validCnp("190030312345"), Currency(), QStringLiteral("copil")});
    d.prepare(QStringLiteral("Adauga membru"), {});
    // Typing changes only the case. Blanks and quotes stay in the input until B1 is pressed, which
    // trims the ends, drops the quotes and reduces runs of blanks to one.
    QTest::keyClicks(child(d, "Titular"), QStringLiteral("  pop  \"ion\" x "));
    EXPECT_EQ(child(d, "Titular")->text(), QStringLiteral("  POP  \"ION\" X "));  // upper case as typed
    child(d, "Venit")->setText(QStringLiteral(".5"));
    child<QPushButton>(d, "B1")->click();
    ASSERT_TRUE(d.saved());
    EXPECT_EQ(child(d, "Titular")->text(), QStringLiteral("POP ION X"));
    EXPECT_EQ(child(d, "Venit")->text(), QStringLiteral("0.5"));
    const MemberValues v = d.values();
    EXPECT_EQ(v.name, QStringLiteral("POP ION X"));
    // Raw amounts count ten-thousandths, so 0.5 is 5000 and the 1234567.89 below is 12345678900.
    EXPECT_EQ(v.income, Currency::fromRaw(5000));
    EXPECT_EQ(v.role, QStringLiteral("copil"));

    child(d, "Venit")->setText(QStringLiteral("1234567.89"));
    EXPECT_EQ(d.values().income, Currency::fromRaw(12345678900));
}

TEST(MemberDialog, GolesteEmptiesTheInputs)
{
    DialogFixture f;
    TAddMembru d(*f.session);
    const MemberValues filled{QStringLiteral("POP ION"), validCnp("190030312345"), Currency::fromLei(700), QStringLiteral("adult")};
    // The role has no blank state here: emptied means back at beneficiar. The filled values use
    // adult so that the difference shows.
    const auto isEmptied = [&] {
        return child(d, "Titular")->text().isEmpty() && child(d, "CNP")->text().isEmpty() &&
               child(d, "Venit")->text().isEmpty() && child<QComboBox>(d, "Calitate")->currentText() == "beneficiar";
    };

    d.setValues(filled);
    child<QCheckBox>(d, "Goleste")->setChecked(true);  // checking it empties at once
    EXPECT_TRUE(isEmptied());

    d.setValues(filled);
    // Goleste is still checked at this point, yet preparing with a member key must not wipe the
    // values about to be modified.
    d.prepare(QStringLiteral("Modificare membru"), QStringLiteral("10101"));
    EXPECT_EQ(d.values().name, filled.name) << "a member being modified keeps its values";
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Modificare membru"));
    d.prepare(QStringLiteral("Adauga membru"), {});
    EXPECT_TRUE(isEmptied());

    child<QCheckBox>(d, "Goleste")->setChecked(false);
    d.setValues(filled);
    d.prepare(QStringLiteral("Adauga membru"), {});
    EXPECT_EQ(d.values().cnp, filled.cnp) << "unchecked: the proposed values stay";
    EXPECT_EQ(d.values().income, filled.income);
}

TEST(MemberDialog, EnterMovesOnAndSavesFromCalitate)
{
    DialogFixture f;
    TAddMembru d(*f.session);
    d.setValues({QStringLiteral("POP ION"), validCnp("190030312345"), Currency(), QStringLiteral("beneficiar")});
    d.prepare(QStringLiteral("Adauga membru"), {});
    d.show();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // clicks below go to that widget.
    QApplication::setActiveWindow(&d);
    child(d, "Titular")->setFocus();
    const char *order[] = {"CNP", "Venit", "Calitate"};
    for (const char *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Stops the test at a wrong step, because the next key press would go to the wrong input.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
        EXPECT_FALSE(d.saved());
    }
    // The fourth Enter is pressed in Calitate, the last input, and has the effect of B1: it saves
    // and closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(d.saved());
    EXPECT_FALSE(d.isVisible());
}
