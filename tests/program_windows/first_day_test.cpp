// A clerk's first day, in the program's own windows opened from the main window: the member
// dialog's Enter, a cancelled modification, the administrator password, pasted CNPs, refused
// inputs, suggestion lists, the list's columns and search, Qt's own texts, the county code and
// the amounts stored.

#include "running_program.h"

#include "applications/member_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/password.h"
#include "core/query_model.h"
#include "core/widgets/banded_table.h"
#include "dbf/dbf_test_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Twelve digits are written here, while a CNP has thirteen, the last a control digit computed from
// the others. The leading digits matter to the search test: this number starts with 18, the
// partner's with 28.
const QString kApplicantCnp = validCnp(QStringLiteral("180030412345"));
const QString kPartnerCnp = validCnp(QStringLiteral("282060112346"));

// Warnings Qt prints while a test runs ("QDialog::exec: Recursive call detected", say).
struct QtWarnings {
    // Static because Qt takes a plain function pointer as message handler: the lambda below can
    // capture nothing and so cannot reach a member of the object.
    static QStringList &seen()
    {
        static QStringList list;
        return list;
    }
    // Installs the handler and keeps the one it replaces in the same step, so the destructor can
    // put it back. Debug and info messages are dropped; warnings and worse are collected instead
    // of printed.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            seen() << text;
    });
    // The list outlives the object, so it is emptied here; otherwise warnings from an earlier use
    // would be counted again.
    QtWarnings() { seen().clear(); }
    ~QtWarnings() { qInstallMessageHandler(previous); }
};

// Does not clear or select what the input already holds, so the text is added to it. A caller that
// wants to replace the contents must empty or select them first; an empty `text` types nothing.
void typeInto(QWidget *input, const QString &text)
{
    input->setFocus();
    QTest::keyClicks(input, text);
}

void enter(QWidget *at)
{
    QTest::keyClick(at, Qt::Key_Return);
}

// Looks the button up as QAbstractButton, so one helper serves push buttons and other kinds alike.
void click(QWidget *window, const char *button)
{
    QTest::mouseClick(in<QAbstractButton>(window, button), Qt::LeftButton);
}

// The editor filled with a household of one that saves (the members come separately).
void fillApplication(QWidget *editor, const QString &cnp = kApplicantCnp)
{
    // The CNP and the name are typed key by key, the rest is set directly. The numbers are the
    // base of later checks: income 150 for one member, tariff 400 and 5 months give an aid of
    // 524.00 a month and 2620.00 in all. A test that needs another value overwrites it after this
    // call.
    typeInto(in(editor, "CNPSol"), cnp);
    typeInto(in(editor, "SubSemn"), QStringLiteral("POPESCU ION"));
    in<QComboBox>(editor, "Localit")->setEditText(QStringLiteral("ALBESTI"));
    in<QLineEdit>(editor, "Adresa")->setText(QStringLiteral("STR. MORII 4"));
    in<QLineEdit>(editor, "NrMembri")->setText(QStringLiteral("1"));
    in<QLineEdit>(editor, "VenitTotal")->setText(QStringLiteral("150"));
    in<QComboBox>(editor, "Furnizor")->setEditText(QStringLiteral("TERMO SA"));
    in<QLineEdit>(editor, "Tarif")->setText(QStringLiteral("400"));
    in<QLineEdit>(editor, "NrCam")->setText(QStringLiteral("2"));
    in<QLineEdit>(editor, "Nr_Cere")->setText(QStringLiteral("17"));
    in<QLineEdit>(editor, "Nr_Luni")->setText(QStringLiteral("5"));
    in<QLineEdit>(editor, "AnulDec")->setText(QStringLiteral("2026"));
    in<QDateEdit>(editor, "DataCereD")->setDate(QDate(2026, 11, 20));
}

// Adds a member through the member dialog, typed and confirmed with Enter from "Calitate".
void addMemberWithKeys(QWidget *editor, const QString &name, const QString &cnp, const QString &income)
{
    // Set before the click at the end, which opens the dialog. The strings are captured by value,
    // so the handler has its own copies whenever it runs.
    whenModalShown([=](QWidget *member) {
        auto *nameInput = in<QLineEdit>(member, "Titular");
        // Selecting first makes the typed name replace whatever the dialog proposes. For a second
        // member that is the family name, so "ANA" goes in alone here and not as "POPESCU ANA".
        nameInput->selectAll();
        QTest::keyClicks(nameInput, name);
        enter(nameInput);
        QTest::keyClicks(in(member, "CNP"), cnp);
        enter(in(member, "CNP"));
        QTest::keyClicks(in(member, "Venit"), income);
        enter(in(member, "Venit"));
        enter(in(member, "Calitate"));
    });
    // The dialog opens from this click, and the Enter on "Calitate" in the handler above closes it
    // again.
    click(editor, "BitBtn3");
}

// "Modifica membru" on the selected member: a new income, saved.
void changeFirstIncome(QWidget *editor, const QString &income)
{
    // Replaces the income instead of adding to it, because the old digits are selected before
    // typing. In the household of addHousehold the member concerned is the one with 900: changing
    // it to 2000 gives a total of 2000 + 300 = 2300.
    whenModalShown([income](QWidget *member) {
        auto *input = in<QLineEdit>(member, "Venit");
        input->selectAll();
        QTest::keyClicks(input, income);
        click(member, "B1");
    });
    click(editor, "BitBtn4");
}

// Reads the "Cereri" table file back from disk, so a test sees what was really stored and not what
// a window still shows. Gives the first row with this CNP as field name to value, or an empty map
// when there is none.
QVariantMap storedApplication(RunningProgram &p, const QString &cnp)
{
    const QJsonObject table = dbf::test::readWithDbfread(p.f.store->tablePath(QStringLiteral("Cereri")), QStringLiteral("cp1250"));
    QStringList names;
    // Each field description is itself an array with the name in first place; row values come in
    // the same order, so position i links a name to its value.
    for (const QJsonValue &field : table[QStringLiteral("fields")].toArray())
        names << field.toArray()[0].toString();
    for (const QJsonValue &row : table[QStringLiteral("rows")].toArray()) {
        QVariantMap map;
        for (int i = 0; i < names.size(); ++i)
            map[names[i]] = row.toArray()[i].toVariant();
        if (map[QStringLiteral("CNP")] == cnp)
            return map;
    }
    return {};
}

// `key` is the application's NRCRT, as returned by addHousehold; it ties the rows of "Oameni" to
// their application.
QList<MemberRow> storedMembers(RunningProgram &p, qint64 key)
{
    return ReadMembers(*p.f.store, QStringLiteral("Oameni"), key);
}

// A saved application with two members (900 and 300 lei), added through the windows.
qint64 addHousehold(RunningProgram &p)
{
    // Goes through list, editor and member dialog as a clerk would, then takes the key from the
    // stored row. If the save failed, the row is empty and the result is 0, which is why a caller
    // that needs the key checks that it is above 0.
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            fillApplication(editor);
            // Ticked before the members are added. The income typed as 150 then ends up stored as
            // 900 + 300 = 1200, the total that the cancelled modification test starts from.
            in<QCheckBox>(editor, "Actualizare")->setChecked(true);
            addMemberWithKeys(editor, QStringLiteral("POPESCU ION"), kApplicantCnp, QStringLiteral("900"));
            addMemberWithKeys(editor, QStringLiteral("ANA"), kPartnerCnp, QStringLiteral("300"));
            click(editor, "B11");
            // A closed editor means the save was accepted. If it is still open, the balloon's text
            // or the last message tells why it was refused.
            EXPECT_FALSE(editor->isVisible()) << dialogs::ProblemBalloon::instance().text().toStdString() << " / "
                                              << p.f.lastText().toStdString();
        });
        click(list, "BitBtn1");
    });
    const QVariantMap row = storedApplication(p, kApplicantCnp);
    EXPECT_FALSE(row.isEmpty());
    return row.value(QStringLiteral("NRCRT")).toLongLong();
}

}  // namespace

TEST(FirstDay, EnterInTheMemberDialogMovesOnAndSavesFromCalitate)
{
    RunningProgram p;
    p.logIn();
    // Created after the login, so the warnings collected come from the windows this test opens.
    QtWarnings warnings;
    // Filled in by the nested handler and checked after the windows have closed. The starting
    // values are chosen to fail: if the handler did not run, the text is empty, the caret -1 and
    // the selection true.
    QString proposedSecond;
    int cursorSecond = -1;
    bool selectedSecond = true;
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            fillApplication(editor);
            in<QCheckBox>(editor, "Actualizare")->setChecked(true);
            addMemberWithKeys(editor, QStringLiteral("POPESCU ION"), kApplicantCnp, QStringLiteral("2900"));
            // The second member is proposed the family name, the caret after it.
            whenModalShown([&](QWidget *member) {
                // The proposal is read before any key is sent. Nothing is selected here, so "ANA"
                // is typed after the family name.
                auto *name = in<QLineEdit>(member, "Titular");
                proposedSecond = name->text();
                cursorSecond = name->cursorPosition();
                selectedSecond = name->hasSelectedText();
                QTest::keyClicks(name, QStringLiteral("ANA"));
                enter(name);
                // focusWidget() is asked of the dialog and not of the application, so the answer
                // does not depend on which window the desktop has made active.
                EXPECT_EQ(member->focusWidget(), in(member, "CNP"));
                QTest::keyClicks(in(member, "CNP"), kPartnerCnp);
                enter(in(member, "CNP"));
                EXPECT_EQ(member->focusWidget(), in(member, "Venit"));
                QTest::keyClicks(in(member, "Venit"), QStringLiteral("1000"));
                enter(in(member, "Venit"));
                EXPECT_EQ(member->focusWidget(), in(member, "Calitate"));
                // Three times Enter has moved the focus without closing the dialog; the fourth, on
                // "Calitate", saves and closes it. An Enter that also pressed a default button
                // would have closed it earlier.
                EXPECT_TRUE(member->isVisible());
                enter(in(member, "Calitate"));
                EXPECT_FALSE(member->isVisible());
            });
            click(editor, "BitBtn3");
            // Both fields were filled with other values, 1 and 150, before the members were added:
            // now they show two members and 2900 + 1000 = 3900.
            EXPECT_EQ(in<QLineEdit>(editor, "NrMembri")->text(), "2");
            EXPECT_EQ(in<QLineEdit>(editor, "VenitTotal")->text(), "3900");
        });
        click(list, "BitBtn1");
    });
    EXPECT_EQ(proposedSecond, "POPESCU ");
    // Seven letters and the space after them, so the caret stands where the first name begins.
    EXPECT_EQ(cursorSecond, 8);
    EXPECT_FALSE(selectedSecond);
    EXPECT_FALSE(warnings.seen().join(u'\n').contains(QStringLiteral("Recursive"))) << warnings.seen().join(u'\n').toStdString();
    // Nothing was saved: the editor was left with its close box; the members went with it.
    EXPECT_TRUE(storedApplication(p, kApplicantCnp).isEmpty());
}

// Each case opens the saved application, makes one change to its members, leaves with "Renunt" and
// compares the stored members and the stored row with copies taken beforehand. Since nothing may
// remain of a case, the next one starts from the same state. A last round saves its change, to
// show that the comparison would notice one.
TEST(FirstDay, CancelledModificationLeavesTheApplicationAndItsMembersAsTheyWere)
{
    RunningProgram p;
    p.logIn();
    const qint64 key = addHousehold(p);
    ASSERT_GT(key, 0);
    const QVariantMap before = storedApplication(p, kApplicantCnp);
    EXPECT_DOUBLE_EQ(before["TVENIT"].toDouble(), 1200);
    const QList<MemberRow> membersBefore = storedMembers(p, key);
    // The size is fixed at two here and compared again in each case, so the loop below can index
    // both lists with the same i.
    ASSERT_EQ(membersBefore.size(), 2);

    struct Case {
        const char *what;
        std::function<void(QWidget *editor)> change;
    };
    // Each change must alter the total of 1200, because the loop uses that to prove the change
    // took place: a new income of 2000 gives 2300, a member with 100 gives 1300, and a deletion
    // leaves less than 1200.
    const Case cases[] = {
        {"income changed", [](QWidget *editor) {
             changeFirstIncome(editor, QStringLiteral("2000"));
         }},
        {"member added", [](QWidget *editor) {
             addMemberWithKeys(editor, QStringLiteral("DAN"), validCnp(QStringLiteral("515091012347")), QStringLiteral("100"));
         }},
        {"member deleted", [](QWidget *editor) { click(editor, "BitBtn5"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.open("MBut2", [&](QWidget *list) {
            whenModalShown([&](QWidget *editor) {
                EXPECT_EQ(editor->windowTitle(), "Modificare cerere");
                c.change(editor);
                // Makes sure there is something to cancel. If the change had not reached the
                // editor, the checks after "Renunt" would pass without proving anything.
                EXPECT_NE(in<QLineEdit>(editor, "VenitTotal")->text(), "1200");
                click(editor, "B12");  // "Renunt"
            });
            click(list, "EditCerereB");
        });
        const QList<MemberRow> after = storedMembers(p, key);
        ASSERT_EQ(after.size(), membersBefore.size());
        for (int i = 0; i < after.size(); ++i) {
            // Comparing the key as well as the contents catches members that were deleted and
            // written again under new numbers.
            EXPECT_EQ(after[i].memberKey, membersBefore[i].memberKey);
            EXPECT_EQ(after[i].cnp, membersBefore[i].cnp);
            EXPECT_EQ(after[i].income, membersBefore[i].income);
        }
        // Compares the whole row, so a total or a count that was written on the way is noticed as
        // well as the members.
        EXPECT_EQ(storedApplication(p, kApplicantCnp), before);
    }

    // A modification that is saved keeps its member changes.
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            changeFirstIncome(editor, QStringLiteral("2000"));
            click(editor, "B11");
        });
        click(list, "EditCerereB");
    });
    // 2000 for the changed member and 300 for the other.
    EXPECT_DOUBLE_EQ(storedApplication(p, kApplicantCnp)["TVENIT"].toDouble(), 2300);
}

TEST(FirstDay, PasswordTypedTwiceAndEnterIsStoredAndSaid)
{
    RunningProgram p;
    p.logIn();
    p.open("MButAdm", [&](QWidget *administration) {
        // The focus is followed from the first password input to the second and on to the save
        // button, where one more Enter saves and closes the window.
        typeInto(in(administration, "Edit2"), QStringLiteral("TAINA"));
        enter(in(administration, "Edit2"));
        EXPECT_EQ(administration->focusWidget(), in(administration, "Edit3"));
        QTest::keyClicks(in(administration, "Edit3"), QStringLiteral("TAINA"));
        enter(in(administration, "Edit3"));
        EXPECT_EQ(administration->focusWidget(), in(administration, "MemoreazaB"));
        enter(in(administration, "MemoreazaB"));
        EXPECT_FALSE(administration->isVisible());
    });
    // The setting holds a hash and not the password, so it is checked with verifyPassword instead
    // of being compared with the text.
    EXPECT_TRUE(verifyPassword(QStringLiteral("TAINA"), p.f.settings->ReadSetting(QStringLiteral("INIT"), QStringLiteral("WIN"))));
    EXPECT_EQ(p.f.lastText(), "\rParola a fost schimbata cu succes!");

    // Two different passwords: said, nothing stored, the window stays for the correction.
    p.f.messages.clear();
    p.open("MButAdm", [&](QWidget *administration) {
        typeInto(in(administration, "Edit2"), QStringLiteral("UNU"));
        typeInto(in(administration, "Edit3"), QStringLiteral("DOI"));
        click(administration, "MemoreazaB");
        // The window stays open and the focus returns to the first of the two inputs, so both
        // passwords can be typed again.
        EXPECT_TRUE(administration->isVisible());
        EXPECT_EQ(administration->focusWidget(), in(administration, "Edit2"));
    });
    // Must stop the test when it fails: last() may not be called on an empty list.
    ASSERT_FALSE(p.f.messages.isEmpty());
    EXPECT_EQ(p.f.messages.last().text, "Nu ati scris parola noua la fel in cele doua casute !");
    // The earlier password still fits, so the refused change has not touched the stored hash.
    EXPECT_TRUE(verifyPassword(QStringLiteral("TAINA"), p.f.settings->ReadSetting(QStringLiteral("INIT"), QStringLiteral("WIN"))));
}

TEST(FirstDay, CnpIsPastedIntoTheEditorAndTheMemberDialog)
{
    RunningProgram p;
    p.logIn();
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            auto *cnp = in<QLineEdit>(editor, "CNPSol");
            cnp->setFocus();
            // Copied text often brings a space before or a line end after it. Both must be gone
            // after pasting, leaving just the digits.
            QGuiApplication::clipboard()->setText(QStringLiteral(" ") + kApplicantCnp + QStringLiteral("\n"));
            QTest::keyClick(cnp, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(cnp->text(), kApplicantCnp);
            EXPECT_EQ(in<QLineEdit>(editor, "CNPT")->text(), kApplicantCnp);  // as if typed
            whenModalShown([&](QWidget *member) {
                auto *memberCnp = in<QLineEdit>(member, "CNP");
                memberCnp->setFocus();
                memberCnp->clear();
                QGuiApplication::clipboard()->setText(kPartnerCnp);
                // Shift+Insert is the other usual key for pasting and must have the same effect as
                // Ctrl+V. The input was cleared first, so the text can come only from the
                // clipboard.
                QTest::keyClick(memberCnp, Qt::Key_Insert, Qt::ShiftModifier);
                EXPECT_EQ(memberCnp->text(), kPartnerCnp);
                QGuiApplication::clipboard()->setText(QStringLiteral("CNP ") + kPartnerCnp);
                memberCnp->selectAll();
                QTest::keyClick(memberCnp, Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(memberCnp->text(), kPartnerCnp);  // refused whole
            });
            click(editor, "BitBtn3");
        });
        click(list, "BitBtn1");
    });
}

TEST(FirstDay, RefusedSaveFocusesTheInputAndTheBalloonLeavesItFree)
{
    RunningProgram p;
    p.logIn();
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            fillApplication(editor);
            // Overrides the 400 set by fillApplication, so the tariff is the one thing missing
            // when the save is tried.
            in<QLineEdit>(editor, "Tarif")->setText(QStringLiteral("0"));
            click(editor, "B11");
            auto &balloon = dialogs::ProblemBalloon::instance();
            // The balloon is a shared instance that exists whether or not it is shown, so its
            // visibility is what tells that the save was refused.
            ASSERT_TRUE(balloon.isVisible());
            EXPECT_EQ(balloon.text(), "Lipseste Tariful GCal!");
            auto *tariff = in<QLineEdit>(editor, "Tarif");
            EXPECT_EQ(editor->focusWidget(), tariff);
            // The balloon is a window of its own with its geometry in screen coordinates, so the
            // input's rectangle is brought to the same coordinates before the two are compared.
            const QRect input(tariff->mapToGlobal(QPoint(0, 0)), tariff->size());
            EXPECT_FALSE(balloon.geometry().intersects(input));
            // Typed at once, the tariff goes where the clerk looks.
            QTest::keyClicks(tariff, QStringLiteral("400"));
            // The result is "400" and not "0400" or "4000": the refused "0" gives way to the first
            // key typed, with no need to delete it.
            EXPECT_EQ(tariff->text(), "400");
            // The balloon goes away as soon as the input is corrected, without a click.
            EXPECT_FALSE(balloon.isVisible());
        });
        click(list, "BitBtn1");
    });
}

TEST(FirstDay, TypingAfterASuggestionGoesToTheNextInput)
{
    RunningProgram p;
    p.logIn();
    addHousehold(p);  // TERMO SA is now a known supplier
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            auto *supplier = in<QComboBox>(editor, "Furnizor");
            supplier->setFocus();
            // The keys go to the combo box's inner line edit, which is where its completer works.
            QTest::keyClicks(supplier->lineEdit(), QStringLiteral("TER"));
            QAbstractItemView *popup = supplier->completer()->popup();
            ASSERT_TRUE(popup->isVisible());
            // While the suggestions are open they take the keyboard, so the keys are sent to the
            // popup: Down goes to the first suggestion and Return takes it.
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
            EXPECT_EQ(supplier->currentText(), "TERMO SA");
            // Taking a suggestion also moves the focus on. The next keys are sent to whatever has
            // the focus, so if it had stayed on the supplier, "C2002" would end up there and the
            // checks below would fail.
            EXPECT_EQ(editor->focusWidget(), in(editor, "CodClient"));
            QTest::keyClicks(editor->focusWidget(), QStringLiteral("C2002"));
            EXPECT_EQ(supplier->currentText(), "TERMO SA");
            EXPECT_EQ(in<QLineEdit>(editor, "CodClient")->text(), "C2002");

            // The profession list works the same way.
            auto *profession = in<QLineEdit>(editor, "SitProf");
            profession->setFocus();
            // The first letters are taken from the list's own first entry, so the test does not
            // depend on which professions it holds.
            QTest::keyClicks(profession, profession->completer()->model()->index(0, 0).data().toString().left(3));
            QAbstractItemView *professions = profession->completer()->popup();
            ASSERT_TRUE(professions->isVisible());
            QTest::keyClick(professions, Qt::Key_Down);
            QTest::keyClick(professions, Qt::Key_Return);
            const QString taken = profession->text();
            // Says only that the focus has left the input, not where it went; the "2" typed next
            // shows that the profession is no longer changed.
            EXPECT_NE(editor->focusWidget(), profession);
            QTest::keyClicks(editor->focusWidget(), QStringLiteral("2"));
            EXPECT_EQ(profession->text(), taken);
        });
        click(list, "BitBtn1");
    });
}

TEST(FirstDay, ListColumnsShowTheirWholeTitlesAlsoMaximised)
{
    RunningProgram p;
    p.logIn();
    addHousehold(p);
    p.open("MBut2", [&](QWidget *list) {
        // The same grid is measured twice, at its normal size and then maximised, because the
        // column widths may be laid out anew when the window grows.
        for (bool maximised : {false, true}) {
            if (maximised)
                list->showMaximized();
            auto *grid = in<BandedTable>(list, "SMDBGrid1");
            QHeaderView *header = grid->horizontalHeader();
            // Titles and cells may have different fonts, so each is measured with its own.
            const QFontMetrics titles(header->font());
            const QFontMetrics cells(grid->font());
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                // Strictly greater: a column exactly as wide as its text would leave no room for
                // margins and could cut the title.
                EXPECT_GT(header->sectionSize(c), titles.horizontalAdvance(title)) << title.toStdString();
                for (int r = 0; r < grid->model()->rowCount(); ++r) {
                    const QString text = grid->model()->index(r, c).data().toString();
                    EXPECT_GT(grid->columnWidth(c), cells.horizontalAdvance(text)) << title.toStdString();
                }
            }
            for (const ColumnBand &band : grid->bandedHeader()->bands()) {
                // A band's title lies over several columns, so it is compared with their summed
                // widths; lastColumn belongs to the band, hence the <=.
                int width = 0;
                for (int c = band.firstColumn; c <= band.lastColumn; ++c)
                    width += grid->columnWidth(c);
                EXPECT_GT(width, titles.horizontalAdvance(band.title)) << band.title.toStdString();
            }
        }
    });
}

TEST(FirstDay, SearchFindsAnApplicationByCnpDigitsOrByName)
{
    RunningProgram p;
    p.logIn();
    addHousehold(p);
    struct Case {
        QString typed;
        int rows;
    };
    // One application is stored, so a search gives 1 row or 0. "1%" and "_8" are there because in
    // an SQL LIKE pattern both would match the applicant's number, which begins with 18; 0 rows
    // shows that they are taken literally. An empty search shows the whole list.
    const Case cases[] = {
        {kApplicantCnp.left(7), 1},  {kApplicantCnp, 1},      {QStringLiteral("2820"), 0},  // a member's CNP is no applicant's
        {QStringLiteral("POP"), 1}, {QStringLiteral("1%"), 0}, {QStringLiteral("_8"), 0},
        {QString(), 1},
    };
    p.open("MBut2", [&](QWidget *list) {
        auto *search = in<QLineEdit>(list, "Edit1");
        auto *grid = in<BandedTable>(list, "SMDBGrid1");
        for (const Case &c : cases) {
            // typeInto adds to what is there, so without this the searches would run together. For
            // the empty case it is the clearing itself that brings the list back.
            search->clear();
            typeInto(search, c.typed);
            EXPECT_EQ(grid->model()->rowCount(), c.rows) << c.typed.toStdString();
        }
    });
}

TEST(FirstDay, QtsOwnDialogsSpeakRomanian)
{
    RunningProgram p;
    p.logIn();
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *dialog) {
            // Gives null unless the dialog is Qt's own; a native file dialog of the desktop would
            // have neither this type nor the child widgets looked up below.
            auto *files = qobject_cast<QFileDialog *>(dialog);
            ASSERT_TRUE(files);
            // This name and the next are the ones Qt gives to the labels inside its file dialog,
            // not names from this program.
            EXPECT_EQ(files->findChild<QLabel *>("lookInLabel")->text(), "Cauta in:");
            EXPECT_EQ(files->findChild<QLabel *>("fileTypeLabel")->text(), "Fisiere de tipul:");
            QDialogButtonBox *buttons = files->findChild<QDialogButtonBox *>();
            ASSERT_TRUE(buttons);
            QStringList texts;
            for (QAbstractButton *b : buttons->buttons())
                texts << b->text();
            // All the texts are gathered first, so that a failure prints what the buttons really
            // say. The & in the second one marks the letter for the keyboard shortcut.
            EXPECT_TRUE(texts.contains(QStringLiteral("Renunt"))) << texts.join(u',').toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("&Salveaza"))) << texts.join(u',').toStdString();
            // Leaves without choosing a file, which closes the dialog and lets the click below
            // return.
            files->reject();
        });
        click(list, "BitBtn14");  // "Export DBF persoane" asks where to write
    });
}

// Opens the drop-down list with a click, points at the item `text` and takes it with Enter.
void chooseFromList(QComboBox *box, const QString &text)
{
    // Goes through the opened list instead of setCurrentText, so the box announces a choice made
    // by the user.
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *view = box->view();
    ASSERT_TRUE(view->isVisible());
    // Enter takes the view's current item. The text must be in the list: findText gives -1
    // otherwise, and that makes an invalid index.
    view->setCurrentIndex(box->model()->index(box->findText(text), 0));  // where the mouse hovers
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(view->isVisible());
}

TEST(FirstDay, CountyChoiceFillsTheOfficialCode)
{
    RunningProgram p;  // the office is in MURES
    p.logIn();
    // Steps of one case, in order: the code typed, a first county if there is one, the county
    // finally chosen, and the code expected after that.
    struct Case {
        QString typed, first, county, expected;
    };
    const Case cases[] = {
        {{}, {}, QStringLiteral("OLT"), QStringLiteral("28")},
        {{}, {}, QStringLiteral("GIURGIU"), QStringLiteral("52")},
        // A code the window filled follows a second choice; a code typed stays.
        {{}, QStringLiteral("MARAMURES"), QStringLiteral("MURES"), QStringLiteral("26")},
        {{}, QStringLiteral("CARAS-SEVERIN"), QStringLiteral("CALARASI"), QStringLiteral("51")},
        {QStringLiteral("28"), QStringLiteral("ALBA"), QStringLiteral("CLUJ"), QStringLiteral("28")},
    };
    for (const Case &c : cases) {
        // The window is opened again for each case and saved at its end, so the cases build on one
        // another and their order matters.
        p.open("MButAdm", [&](QWidget *administration) {
            auto *code = in<QLineEdit>(administration, "CodJud");
            // Empties the input with keys, so that a code left from the case before does not count
            // as typed in this one. Where `typed` is empty, the input stays empty until a county
            // is chosen.
            code->selectAll();
            QTest::keyClick(code, Qt::Key_Delete);
            typeInto(code, c.typed);
            auto *county = in<QComboBox>(administration, "JudetC");
            if (!c.first.isEmpty())
                chooseFromList(county, c.first);
            chooseFromList(county, c.county);
            EXPECT_EQ(county->currentText(), c.county);
            // In the last case 28 was typed and stays, although ALBA and CLUJ are chosen after it;
            // in the first, the same 28 is filled in by choosing OLT.
            EXPECT_EQ(code->text(), c.expected) << c.county.toStdString();
            click(administration, "MemoreazaB");
        });
        // Checked after the window has closed: the code shown must also have reached the office's
        // data.
        EXPECT_EQ(p.f.office.countyCode, c.expected);
    }
}

TEST(FirstDay, EditorShowsTheAidAsSavingStoresItAndHalvesRoundAwayFromZero)
{
    RunningProgram p;
    p.logIn();
    QStringList shown;
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown([&](QWidget *editor) {
            fillApplication(editor);
            // Reads the labels anew at each call, since they change with the inputs: percentage,
            // amount for one month, amount for all the months.
            auto aid = [&] {
                return QStringList{in<QLabel>(editor, "AidPercent")->text(), in<QLabel>(editor, "AidMaximum")->text(),
                                   in<QLabel>(editor, "AidTotal")->text()};
            };
            EXPECT_EQ(aid(), (QStringList{"100", "524.00", "2620.00"}));  // 150 lei for one: 100% of 400 x 1.31
            // Selects the old value so that typing replaces it, and uses keys so that the editor
            // reacts as it does to a clerk.
            auto retype = [&](const char *name, const QString &text) {
                auto *input = in<QLineEdit>(editor, name);
                input->setFocus();
                input->selectAll();
                QTest::keyClicks(input, text);
            };
            retype("NrMembri", QStringLiteral("2"));
            retype("VenitTotal", QStringLiteral("1190.85"));  // 595.425 per member
            // The percentage falls to 60: 60% of 524.00 is 314.40, and five months make 1572.00.
            EXPECT_EQ(aid(), (QStringList{"60", "314.40", "1572.00"}));
            retype("Nr_Luni", QStringLiteral("3"));
            // Three months instead of five: 3 x 314.40 = 943.20.
            EXPECT_EQ(aid()[2], "943.20");
            in<QCheckBox>(editor, "CuAjut")->setChecked(false);
            EXPECT_EQ(aid()[0], "0");
            // Ticked again, so that the values kept for the comparison are those of a granted aid:
            // 60, 314.40 and 943.20.
            in<QCheckBox>(editor, "CuAjut")->setChecked(true);
            // Taken before saving, because the labels belong to the editor, which closes when the
            // save succeeds.
            shown = aid();
            click(editor, "B11");
        });
        click(list, "BitBtn1");
    });
    const QVariantMap row = storedApplication(p, kApplicantCnp);
    // Stops here if nothing was stored; the missing fields of an empty row would otherwise all
    // read as 0.
    ASSERT_FALSE(row.isEmpty());
    // The stored numbers are written with the same decimals as the labels, none for the percentage
    // and two for the amounts, so both sides compare as text.
    EXPECT_EQ(QString::number(row["CUANTUM"].toDouble(), 'f', 0), shown[0]);
    EXPECT_EQ(QString::number(row["VALMAX"].toDouble(), 'f', 2), shown[1]);
    EXPECT_EQ(QString::number(row["TOTAL"].toDouble(), 'f', 2), shown[2]);
    // 1190.85 / 2 is 595.425, exactly half way between two cents, and must go up. Binary fractions
    // cannot hold that value exactly, so the rounding may not depend on which side of the half the
    // stored number falls.
    EXPECT_DOUBLE_EQ(row["VENITM"].toDouble(), 595.43);  // not 595.42
}

// The tariff prices the thermal energy: a household with only a supplement saves without one.
TEST(FirstDay, TariffIsAskedForOnlyWithTheThermalAid)
{
    RunningProgram p;
    p.logIn();
    const QString woodOnly = kPartnerCnp;
    const struct {
        QString cnp;
        bool thermalAid;
        QString refused;  // the balloon, empty when it saves
    } cases[] = {{woodOnly, false, ""}, {kApplicantCnp, true, "Lipseste Tariful GCal!"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.thermalAid ? "thermal aid" : "wood only");
        p.open("MBut2", [&](QWidget *list) {
            whenModalShown([&](QWidget *editor) {
                fillApplication(editor, c.cnp);
                in<QLineEdit>(editor, "Nr_Cere")->setText(c.thermalAid ? QStringLiteral("7") : QStringLiteral("8"));
                in<QLineEdit>(editor, "Tarif")->setText(QStringLiteral("0"));
                auto *aid = in<QCheckBox>(editor, "CuAjut");
                if (aid->isChecked() != c.thermalAid)  // on the box itself
                    QTest::mouseClick(aid, Qt::LeftButton, {}, QPoint(6, aid->height() / 2));
                if (!c.thermalAid) {
                    in<QComboBox>(editor, "Furnizor")->setEditText(QString());
                    auto *wood = in<QCheckBox>(editor, "SupL");
                    QTest::mouseClick(wood, Qt::LeftButton, {}, QPoint(6, wood->height() / 2));
                    EXPECT_TRUE(wood->isChecked());
                }
                click(editor, "B11");
                const QString shown = editor->isVisible() ? dialogs::ProblemBalloon::instance().text() : QString();
                EXPECT_EQ(shown, c.refused);
                if (!c.refused.isEmpty())
                    EXPECT_EQ(editor->focusWidget(), in<QLineEdit>(editor, "Tarif"));
            });
            click(list, "BitBtn1");
        });
    }
    const QVariantMap row = storedApplication(p, woodOnly);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_NE(row["CUAJUT"].toString(), "X");
    EXPECT_DOUBLE_EQ(row["TARIF"].toDouble(), 0);
    EXPECT_GT(row["SUMAL"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(row["TOTAL"].toDouble(), 0);
    EXPECT_TRUE(storedApplication(p, kApplicantCnp).isEmpty());
}
