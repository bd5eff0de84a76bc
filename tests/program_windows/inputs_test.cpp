// The inputs of the program's windows, opened from the main window: giving up an edit asks when
// something would be lost, dates are typed from the first key, text inputs stop at their field's
// width, a wrong CNP shows as it is typed, the county code follows the county, and the
// carry-over says what it copied.

#include "running_program.h"

#include "applications/numbering_dialog.h"
#include "applications_list/list_test_support.h"
#include "core/dbf/record_cursor.h"
#include "core/store.h"
#include "core/text/clock.h"
#include "core/text/month_key.h"
#include "core/validators/cnp.h"
#include "core/validators/cnp_edit.h"
#include "months/working_months.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

const QString kTestMonth = QStringLiteral("11.2026");

void clickButton(QWidget *window, const char *name)
{
    QTest::mouseClick(in<QAbstractButton>(window, name), Qt::LeftButton);
}

/// Opens the applications list from the main window and, from its button `listButton`, the
/// window that `act` works in.
void fromList(RunningProgram &p, const char *listButton, std::function<void(QWidget *)> act)
{
    p.open("MBut2", [&](QWidget *list) {
        whenModalShown(act);
        clickButton(list, listButton);
    });
}

int questionsAsked(const RunningProgram &p)
{
    int asked = 0;
    for (const dialogs::MessageRequest &m : p.f.messages)
        asked += m.text == QLatin1String("Renuntati la modificari?");
    return asked;
}

}  // namespace

TEST(Inputs, GivingUpAnEditAsksOnlyWhenSomethingWouldBeLost)
{
    RunningProgram p;
    p.logIn();
    struct Case {
        const char *what;
        std::function<void(QWidget *editor)> change;  // empty: nothing changed
        bool escape;                                    // Escape, otherwise "Renunt"
    };
    const Case cases[] = {
        {"nothing typed, Escape", {}, true},
        {"nothing typed, Renunt", {}, false},
        {"a name typed, Escape",
         [](QWidget *editor) {
             in(editor, "SubSemn")->setFocus();
             QTest::keyClicks(in(editor, "SubSemn"), QStringLiteral("POP"));
         },
         true},
        {"an address typed, Renunt",
         [](QWidget *editor) {
             in(editor, "Adresa")->setFocus();
             QTest::keyClicks(in(editor, "Adresa"), QStringLiteral("STR. MORII"));
         },
         false},
        {"the aid unticked, Escape", [](QWidget *editor) { clickButton(editor, "CuAjut"); }, true},
        {"a member added, Escape",
         [](QWidget *editor) {
             whenModalShown([](QWidget *member) {
                 auto *name = in<QLineEdit>(member, "Titular");
                 name->setText(QStringLiteral("POPESCU ANA"));
                 in<QLineEdit>(member, "CNP")->setText(validCnp(QStringLiteral("282060112346")));
                 in<QLineEdit>(member, "Venit")->setText(QStringLiteral("100"));
                 clickButton(member, "B1");
             });
             clickButton(editor, "BitBtn3");
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.f.messages.clear();
        bool openAfterNo = false, openAfterYes = true;
        fromList(p, "BitBtn1", [&](QWidget *editor) {
            if (c.change)
                c.change(editor);
            const auto giveUp = [&] {
                if (c.escape)
                    QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor, Qt::Key_Escape);
                else
                    clickButton(editor, "B12");
            };
            p.f.answer = dialogs::Nu;
            giveUp();
            openAfterNo = editor->isVisible();
            p.f.answer = dialogs::Da;
            if (editor->isVisible())
                giveUp();
            openAfterYes = editor->isVisible();
        });
        p.f.answer = dialogs::Da;
        EXPECT_EQ(questionsAsked(p), c.change ? 2 : 0);
        if (c.change)
            EXPECT_EQ(p.f.messages.first().buttons, dialogs::Da | dialogs::Nu);
        EXPECT_EQ(openAfterNo, bool(c.change)) << "Nu keeps the editor open";
        EXPECT_FALSE(openAfterYes);
    }

    // A stored application opened and left as it was closes at once; changed, it asks.
    addApplication(*p.f.store, {1, MonthKey(kTestMonth), 1, QStringLiteral("ANA")});
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        p.f.messages.clear();
        p.f.answer = dialogs::Da;
        bool closed = false;
        fromList(p, "EditCerereB", [&](QWidget *editor) {
            EXPECT_EQ(editor->windowTitle(), "Modificare cerere");
            if (change) {
                in(editor, "Adresa")->setFocus();
                QTest::keyClicks(in(editor, "Adresa"), QStringLiteral("X"));
            }
            QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor, Qt::Key_Escape);
            closed = !editor->isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(questionsAsked(p), change ? 1 : 0);
    }
}

TEST(Inputs, EveryDateInputTakesTypedDigitsFromTheFirstKey)
{
    RunningProgram p;
    p.logIn();
    // Every date input of the windows the program made is the program's own.
    for (QWidget *window : QApplication::allWidgets())
        if (auto *date = qobject_cast<QDateEdit *>(window))
            EXPECT_STREQ(date->metaObject()->className(), "vatrix::validators::TDateInput") << date->objectName().toStdString();

    const QDate first = vatrix::clock::today().addDays(-40);
    const QDate second = vatrix::clock::today().addDays(-3);
    struct Typed {
        const char *how;
        QString keys;
        QDate expected;
    };
    const Typed typings[] = {
        {"digits only", first.toString(QStringLiteral("ddMMyyyy")), first},
        {"with points", second.toString(QStringLiteral("dd.MM.yyyy")), second},
        {"one-digit day and month", QStringLiteral("%1.%2.%3").arg(first.day()).arg(first.month()).arg(first.year()), first},
    };
    for (const Typed &t : typings) {
        SCOPED_TRACE(t.how);
        QDate afterClick, afterTab;
        fromList(p, "BitBtn1", [&](QWidget *editor) {
            auto *date = in<QDateEdit>(editor, "DataCereD");
            // a click on the year, where Qt's own input would have inserted the digits there
            QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 30, date->height() / 2));
            QTest::keyClicks(date, t.keys);
            afterClick = date->date();
            // Tab from the input before it, then the same keys
            date->setDate(vatrix::clock::today());
            QWidget *before = date->previousInFocusChain();
            while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() || !before->isEnabled())
                before = before->previousInFocusChain();
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_EQ(editor->focusWidget(), date);
            QTest::keyClicks(date, t.keys);
            afterTab = date->date();
            p.f.answer = dialogs::Da;
            clickButton(editor, "B12");
        });
        EXPECT_EQ(afterClick, t.expected);
        EXPECT_EQ(afterTab, t.expected);
    }

    // Eight digits that make no date leave the date as it was.
    fromList(p, "BitBtn1", [&](QWidget *editor) {
        auto *date = in<QDateEdit>(editor, "DataCereD");
        date->setDate(first);
        date->setFocus();
        QTest::keyClicks(date, QStringLiteral("3102") + QString::number(first.year()));
        EXPECT_EQ(date->date(), first);
        clickButton(editor, "B12");
    });
}

TEST(Inputs, EnterReachesTheNumberingDateAndNumbersWithTheTypedDate)
{
    RunningProgram p;
    p.logIn();
    const int month = MonthKey(kTestMonth);
    addApplication(*p.f.store, {1, month, 1, QStringLiteral("ANA")});
    addApplication(*p.f.store, {2, month, 2, QStringLiteral("DAN")});
    const QDate signedOn = vatrix::clock::today().addDays(-2);
    QWidget *focusAfterNumbers = nullptr, *focusAfterDate = nullptr, *focusAtTheEnd = nullptr;
    QDate taken;
    fromList(p, "BitBtn5", [&](QWidget *numbering) {
        QWidget *from = in(numbering, "NumericEdit1");
        from->setFocus();
        for (const char *number : {"1", "2", "7"}) {
            QTest::keyClick(numbering->focusWidget(), Qt::Key_Backspace);
            QTest::keyClicks(numbering->focusWidget(), QLatin1String(number));
            QTest::keyClick(numbering->focusWidget(), Qt::Key_Return);
        }
        // the date comes next, as it is shown, and Enter moves on from it too
        focusAfterNumbers = numbering->focusWidget();
        QTest::keyClicks(focusAfterNumbers, signedOn.toString(QStringLiteral("ddMMyyyy")));
        taken = in<QDateEdit>(numbering, "DataDisp")->date();
        QTest::keyClick(focusAfterNumbers, Qt::Key_Return);
        focusAfterDate = numbering->focusWidget();
        // the category and the two boxes, then Enter on "Numeroteaza"
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(numbering->focusWidget(), Qt::Key_Return);
        focusAtTheEnd = numbering->focusWidget();
        QTest::keyClick(numbering->focusWidget(), Qt::Key_Return);
    });
    ASSERT_NE(focusAfterNumbers, nullptr);
    EXPECT_EQ(focusAfterNumbers->objectName(), "DataDisp");
    EXPECT_EQ(taken, signedOn);
    ASSERT_NE(focusAfterDate, nullptr);
    EXPECT_EQ(focusAfterDate->objectName(), "DoarDispozitiile");
    ASSERT_NE(focusAtTheEnd, nullptr);
    EXPECT_EQ(focusAtTheEnd->objectName(), "BitBtn1");
    EXPECT_EQ(p.f.lastText(), "\rDispozitiile au fost numerotate.");
    dbf::Query q(p.f.store->db(), QStringLiteral("SELECT NR_DISP, DATADISP FROM Cereri ORDER BY NRCRT"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0).trimmed(), "7");
    EXPECT_EQ(q.date(1), signedOn);
}

TEST(Inputs, TextInputsStopAtTheirFieldsWidth)
{
    RunningProgram p;
    p.logIn();
    const QString longText = QString(90, u'A');
    struct Input {
        const char *window;  // "editor", "member", "supplement"
        const char *name;
        const char *table;
        const char *field;
    };
    const Input inputs[] = {
        {"editor", "SubSemn", "Cereri", "SUBSEMN"},     {"editor", "TitT", "Cereri", "TITT"},
        {"editor", "Adresa", "Cereri", "ADRESA"},       {"editor", "Localit", "Cereri", "LOCALIT"},
        {"editor", "Furnizor", "Cereri", "FURNT"},      {"editor", "Asoc", "Cereri", "ASOC"},
        {"editor", "CodClient", "Cereri", "CODCLT"},    {"editor", "NrCont", "Cereri", "NRCONT"},
        {"editor", "SitProf", "Cereri", "SITPROF"},     {"editor", "MotivC", "Cereri", "MOTIVR"},
        {"member", "Titular", "Oameni", "TITULAR"},     {"supplement", "Titular", "Cereri", "TITG"},
        {"supplement", "Furnizor", "Cereri", "FURNG"},  {"supplement", "CodClient", "Cereri", "CODCLG"},
        {"supplement", "POD", "Cereri", "PODG"},
    };
    const auto widthOf = [](const char *table, const char *field) {
        for (const dbf::FieldSpec &column : programTableFields(QLatin1String(table)))
            if (column.name == QLatin1String(field))
                return column.width;
        return -1;
    };
    const auto typeLong = [&](QWidget *window, const Input &input) {
        QWidget *w = in(window, input.name);
        QLineEdit *line = qobject_cast<QLineEdit *>(w);
        if (auto *box = qobject_cast<QComboBox *>(w))
            line = box->lineEdit();
        ASSERT_NE(line, nullptr) << input.name;
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, longText);
        EXPECT_EQ(line->text().size(), widthOf(input.table, input.field)) << input.window << " " << input.name;
        EXPECT_EQ(line->maxLength(), widthOf(input.table, input.field)) << input.window << " " << input.name;
    };
    fromList(p, "BitBtn1", [&](QWidget *editor) {
        for (const Input &input : inputs)
            if (QLatin1String(input.window) == QLatin1String("editor"))
                typeLong(editor, input);
        EXPECT_EQ(in(editor, "SubSemn")->toolTip(), "Cel mult 32 caractere");
        whenModalShown([&](QWidget *member) {
            for (const Input &input : inputs)
                if (QLatin1String(input.window) == QLatin1String("member"))
                    typeLong(member, input);
        });
        clickButton(editor, "BitBtn3");
        whenModalShown([&](QWidget *supplement) {
            for (const Input &input : inputs)
                if (QLatin1String(input.window) == QLatin1String("supplement"))
                    typeLong(supplement, input);
        });
        clickButton(editor, "SupGB");
        p.f.answer = dialogs::Da;
        clickButton(editor, "B12");
    });
}

TEST(Inputs, AWrongCnpShowsAtItsThirteenthDigit)
{
    RunningProgram p;
    p.logIn();
    const QString right = validCnp(QStringLiteral("180030412345"));
    QString wrong = right;
    wrong[12] = QChar(u'0' + (right[12].digitValue() + 1) % 10);
    fromList(p, "BitBtn1", [&](QWidget *editor) {
        auto *cnp = in<validators::TCNPEdit>(editor, "CNPSol");
        const QColor normalText = cnp->palette().color(QPalette::Text);
        const QColor normalBase = cnp->palette().color(QPalette::Base);
        cnp->setFocus();
        QTest::keyClicks(cnp, wrong.left(12));
        EXPECT_EQ(cnp->palette().color(QPalette::Base), normalBase) << "twelve digits are not yet wrong";
        QTest::keyClicks(cnp, wrong.right(1));
        EXPECT_NE(cnp->palette().color(QPalette::Base), normalBase);
        EXPECT_NE(cnp->palette().color(QPalette::Text), normalText);
        EXPECT_EQ(cnp->toolTip(), "CNP incorect");
        EXPECT_EQ(QApplication::activeModalWidget(), editor) << "no dialog";
        QTest::keyClick(cnp, Qt::Key_Backspace);
        QTest::keyClicks(cnp, right.right(1));
        EXPECT_EQ(cnp->palette().color(QPalette::Base), normalBase);
        EXPECT_EQ(cnp->palette().color(QPalette::Text), normalText);
        EXPECT_TRUE(cnp->toolTip().isEmpty());
        // the member dialog's CNP is the same input
        whenModalShown([&](QWidget *member) {
            auto *memberCnp = in<validators::TCNPEdit>(member, "CNP");
            memberCnp->clear();
            memberCnp->setFocus();
            QTest::keyClicks(memberCnp, wrong);
            EXPECT_EQ(memberCnp->toolTip(), "CNP incorect");
        });
        clickButton(editor, "BitBtn3");
        p.f.answer = dialogs::Da;
        clickButton(editor, "B12");
    });
}

TEST(Inputs, CountyCodeFollowsTheCountyTypedInTheList)
{
    RunningProgram p;  // the office is in MURES, code 26, as loaded from its settings
    p.logIn();
    struct Case {
        QString typed;
        QString county;
    };
    const Case cases[] = {
        {QStringLiteral("CLUJ"), QStringLiteral("CLUJ")},       // passes through CALARASI and CARAS-SEVERIN
        {QStringLiteral("GIU"), QStringLiteral("GIURGIU")},
        {QStringLiteral("MURES"), QStringLiteral("MURES")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        p.open("MButAdm", [&](QWidget *administration) {
            auto *county = in<QComboBox>(administration, "JudetC");
            county->setFocus();
            QTest::keyClicks(county, c.typed);
            EXPECT_EQ(county->currentText(), c.county);
            EXPECT_EQ(in<QLineEdit>(administration, "CodJud")->text(), OfficeSettings::defaultCountyCode(c.county));
            clickButton(administration, "MemoreazaB");
        });
        EXPECT_EQ(p.f.office.countyCode, OfficeSettings::defaultCountyCode(c.county));
        // Qt's keyboard search joins keys typed close together; the next case starts afresh.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
    }
}

TEST(Inputs, CarryOverSaysHowManyApplicationsAndMembersWentIntoWhichMonth)
{
    RunningProgram p;
    p.logIn();
    const QString source = MonthText(MonthKey(kTestMonth) - 1);
    WorkingMonths(p.f.data).save({kTestMonth, source});
    addApplication(*p.f.store, {1, MonthKey(source), 1, QStringLiteral("ANA")}, 3);
    addApplication(*p.f.store, {2, MonthKey(source), 2, QStringLiteral("DAN")}, 1);
    addApplication(*p.f.store, {3, MonthKey(source), 3, QStringLiteral("ION"), QStringLiteral("RESPINS")}, 2);
    p.f.messages.clear();
    fromList(p, "BitBtn12", [&](QWidget *choose) {
        auto *months = in<QListWidget>(choose, "ListBox1");
        ASSERT_EQ(months->count(), 1);
        months->setCurrentRow(0);
        clickButton(choose, "BitBtn1");
    });
    ASSERT_EQ(p.f.messages.size(), 1);
    EXPECT_EQ(p.f.messages[0].title, "Adaugare Cereri");
    EXPECT_EQ(p.f.messages[0].text,
              QStringLiteral("Au fost copiate in luna %1 2 cereri cu 4 membri din luna %2.").arg(kTestMonth, source));
    EXPECT_EQ(countOf(*p.f.store, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?"), {MonthKey(kTestMonth)}), 2);
}
