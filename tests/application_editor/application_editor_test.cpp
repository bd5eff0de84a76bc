// The application editor driven as a clerk drives it: inputs typed, buttons clicked, the member
// and supplement dialogs answered, and what reaches Cereri.dbf / Oameni.dbf read back.

#include "applications/application_editor.h"
#include "applications/applications_list.h"
#include "applications/member_dialog.h"
#include "applications/supplement_dialog.h"
#include "applications_list/list_test_support.h"
#include "core/dialogs/problem_balloon.h"
#include "core/query_model.h"
#include "core/text/clock.h"
#include "dbf/dbf_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/text/clock.h"

#include <gtest/gtest.h>

#include <functional>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// The tests compare LUNACRT with this key and seed rows under it. SetUp sets the same "11.2026" as
// the session's work month, so the two strings must change together. The prefill test takes kMonth
// - 1 as October.
const int kMonth = MonthKey(u"11.2026");

// A valid CNP for a birth date (sex digit 1/2 for the 1900s, 5/6 for the 2000s).
// `first`: the first digit when it is not the one of the century and sex (7, 8, 9: residents
// and foreigners, whose code carries no century)
QString cnpFor(QDate born, int serial = 1, bool female = false, int first = 0)
{
    const int century = first ? first : born.year() >= 2000 ? (female ? 6 : 5) : (female ? 2 : 1);
    QString digits = QStringLiteral("%1%2%3%4%5%6")
                         .arg(century)
                         .arg(born.year() % 100, 2, 10, QChar(u'0'))
                         .arg(born.month(), 2, 10, QChar(u'0'))
                         .arg(born.day(), 2, 10, QChar(u'0'))
                         .arg(12, 2, 10, QChar(u'0'))
                         .arg(serial, 3, 10, QChar(u'0'));
    const char *key = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i].digitValue() * (key[i] - '0');
    const int control = sum % 11 == 10 ? 1 : sum % 11;
    return digits + QString::number(control);
}

// Runs `act` on the modal window that the next click opens.
void whenModal(std::function<void(QWidget *)> act)
{
    // The zero timer fires once an event loop runs, which is the loop of the dialog opened by the
    // next click. So this must be called before that click. It also nests: an `act` may arm
    // another one and open a further dialog on top.
    QTimer::singleShot(0, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        // With no modal window open the assertion ends only this callback; the test records a
        // failure and goes on.
        ASSERT_TRUE(modal);
        act(modal);
        if (modal->isVisible())  // a refused save must not leave the test waiting
            static_cast<QDialog *>(modal)->reject();
    });
}

// Drives one editor against a session and store of its own. A new application goes through
// beginNew, fillValid, save, finish and storeNew in that order; an existing one through
// beginExisting, save, finish and storeExisting. Saving only runs the checks and accepts the
// inputs; rows reach Cereri with the store calls. Questions the editor asks are answered from
// f.answer and recorded in f.messages, so f.answer has to be set before the click that may ask.
class EditorTest : public ::testing::Test {
public:
    // Declared before the editor because the editor is built on f.session: members are destroyed
    // in reverse order, so the editor goes first.
    SessionFixture f;
    std::unique_ptr<TAddCerereF> editor;
    const QString applicantCnp = cnpFor(QDate(1980, 3, 4));

    void SetUp() override
    {
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        editor = std::make_unique<TAddCerereF>(*f.session);
    }

    // The editor's own input (the member and supplement dialogs have inputs of the same names).
    template <typename W = QLineEdit>
    W *w(const char *name)
    {
        // findChildren also descends into the dialogs owned by the editor, so a plain findChild
        // could return an input of the wrong window. Comparing window() keeps the search to the
        // editor itself.
        for (W *widget : editor->findChildren<W *>(QString::fromLatin1(name)))
            if (widget->window() == editor.get())
                return widget;
        ADD_FAILURE() << name;
        return nullptr;
    }
    QComboBox *combo(const char *name)
    {
        // Returns null without recording a failure, since set and text use it to find out whether
        // a name belongs to a combo box or to a line edit.
        for (QComboBox *box : editor->findChildren<QComboBox *>(QString::fromLatin1(name)))
            if (box->window() == editor.get())
                return box;
        return nullptr;
    }
    void set(const char *name, const QString &text)
    {
        // Sets the text in one step, without key events. For a line edit this emits textChanged
        // but not textEdited, so tests that depend on real typing use QTest::keyClicks instead.
        if (QComboBox *box = combo(name))
            box->setEditText(text);
        else
            w(name)->setText(text);
    }
    QString text(const char *name)
    {
        if (QComboBox *box = combo(name))
            return box->currentText();
        return w(name)->text();
    }
    void click(const char *name) { QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton); }
    void check(const char *name, bool on)
    {
        QCheckBox *box = w<QCheckBox>(name);
        // A click toggles, so a box already in the wanted state must be left alone.
        if (box->isChecked() != on)  // on the box itself: a wide check box is not clickable everywhere
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(box->isChecked(), on) << name;
    }

    // A household of one that saves: the applicant typed, the rest set.
    void fillValid()
    {
        // keyClicks adds to what is already in the input, so the form has to be freshly begun. The
        // name is typed in lower case on purpose: the tests expect it back as POPESCU ION.
        QTest::keyClicks(w("CNPSol"), applicantCnp);
        QTest::keyClicks(w("SubSemn"), QStringLiteral("popescu ion"));
        set("Localit", QStringLiteral("SATU MARE"));
        set("Adresa", QStringLiteral("STR. MORII 4"));
        set("NrMembri", QStringLiteral("1"));
        set("VenitTotal", QStringLiteral("150"));
        set("Furnizor", QStringLiteral("TERMO SA"));
        set("Tarif", QStringLiteral("400"));
        set("NrCam", QStringLiteral("2"));
        set("Nr_Cere", QStringLiteral("17"));
        set("Nr_Luni", QStringLiteral("5"));  // the editor remembers the last period and year
        set("AnulDec", QStringLiteral("2026"));
        // The children's ages in the member tests are counted against this date, so moving it
        // shifts the 14 and 18 year boundaries checked there.
        w<QDateEdit>("DataCereD")->setDate(QDate(2026, 11, 20));
    }
    // Clicks "&Memoreaza"; the balloon's text when it refused, "" when saved.
    QString save()
    {
        // The balloon is one shared instance. Hidden first, it can be visible after the click only
        // if this save showed it, and not because of an earlier refusal.
        dialogs::ProblemBalloon::instance().hide();
        click("B11");
        if (editor->saved())
            return {};
        // A refusal without a balloon is what the tests see when a question was answered with Nu;
        // the fixed text keeps it apart from a successful save, which returns an empty string.
        return dialogs::ProblemBalloon::instance().isVisible() ? dialogs::ProblemBalloon::instance().text()
                                                               : QStringLiteral("(refused without balloon)");
    }
    void addMember(const QString &name, const QString &cnp, int income, const QString &role)
    {
        // Capturing the parameters by reference works because click does not return until the
        // dialog has closed, so they outlive the callback.
        whenModal([&](QWidget *dialog) {
            editor->memberDialog().setValues({name, cnp, Currency::fromLei(income), role});
            QTest::mouseClick(dialog->findChild<QPushButton *>("B1"), Qt::LeftButton);
        });
        click("BitBtn3");
    }
    // Saves the supplement with these supplier, codes and single-source box; the holder stays
    // as the editor proposed it.
    void saveSupplement(const char *button, const SupplementValues &values)
    {
        whenModal([&](QWidget *dialog) {
            // Starts from the values the dialog already shows and replaces four of them. The other
            // strings in the argument are ignored, which is why callers pass them empty.
            SupplementValues typed = editor->supplementDialog().values();
            typed.supplier = values.supplier;
            typed.clientCode = values.clientCode;
            typed.pod = values.pod;
            typed.onlySource = values.onlySource;
            editor->supplementDialog().setValues(typed);
            // The button is found by its caption, so renaming "&Memoreaza" in the dialog would
            // leave it unclicked and whenModal would reject the dialog.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("&Memoreaza"))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        click(button);
    }
    int count(const QString &sql, const QVariantList &params = {}) { return countOf(*f.store, sql, params); }
};

// The values of a row of a table as dbfread sees it, by field name.
QVariantMap dbfreadRow(const QString &path, const QString &field, const QVariant &value)
{
    const QJsonObject table = dbf::test::readWithDbfread(path, QStringLiteral("cp1250"));
    QStringList names;
    // The reader gives the field descriptions and the row values as parallel arrays, so position i
    // in a row belongs to names[i]. The first matching row is returned, or an empty map when none
    // matches.
    for (const QJsonValue &f : table["fields"].toArray())
        names << f.toArray()[0].toString();
    for (const QJsonValue &row : table["rows"].toArray()) {
        QVariantMap map;
        for (int i = 0; i < names.size(); ++i)
            map[names[i]] = row.toArray()[i].toVariant();
        if (map[field] == value)
            return map;
    }
    return {};
}

}  // namespace

TEST_F(EditorTest, TypicalRequestFromTheListToTheTables)
{
    TCereriF list(*f.session);
    list.editor = [&](std::optional<qint64> key) { return editor->editAndStore(key); };
    list.open();
    const QString partner = cnpFor(QDate(1982, 6, 1), 2, true);
    const QString child = cnpFor(QDate(2015, 9, 10), 3);

    whenModal([&](QWidget *) {
        EXPECT_EQ(editor->windowTitle(), "Adaugare Cerere");
        fillValid();
        EXPECT_EQ(text("TitT"), "POPESCU ION");  // the titular follows the applicant
        EXPECT_EQ(text("CNPT"), applicantCnp);
        set("NrCam", QStringLiteral("3"));
        check("Actualizare", true);
        addMember("POPESCU ION", applicantCnp, 1000, "beneficiar");
        addMember("POPESCU ANA", partner, 500, "partener");
        addMember("POPESCU DAN", child, 0, "copil");
        EXPECT_EQ(text("NrMembri"), "3");
        EXPECT_EQ(text("VenitTotal"), "1500");
        EXPECT_EQ(text("Copii14"), "1");
        saveSupplement("SupGB", {"DISTRIGAZ NORD", "CL778", "POD990", "", "", false});
        EXPECT_EQ(w<QLabel>("SumaG")->text(), "10");
        EXPECT_EQ(save(), "");
    });
    QTest::mouseClick(list.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);

    // In the list, with the computed amounts: 500 per member -> 70%, 400 x 0.7 x 1.7 Gcal.
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.model()->value(0, "SUBSEMN").toString(), "POPESCU ION");
    EXPECT_DOUBLE_EQ(list.model()->value(0, "CUANTUM").toDouble(), 70);
    EXPECT_DOUBLE_EQ(list.model()->value(0, "VALMAX").toDouble(), 476);
    EXPECT_DOUBLE_EQ(list.model()->value(0, "TOTAL").toDouble(), 2380);
    EXPECT_DOUBLE_EQ(list.model()->value(0, "SUMAG").toDouble(), 10);
    const qint64 key = list.model()->value(0, "NRCRT").toLongLong();

    // And in the files, as an independent reader sees them.
    const QVariantMap row = dbfreadRow(f.store->tablePath("Cereri"), "CNP", applicantCnp);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row["NRCRT"].toLongLong(), key);
    EXPECT_EQ(row["LUNACRT"].toInt(), kMonth);
    EXPECT_EQ(row["LUNADEC"].toInt(), kMonth);  // the work month, for five months
    EXPECT_EQ(row["NR_MEMBRI"].toInt(), 3);
    EXPECT_DOUBLE_EQ(row["TVENIT"].toDouble(), 1500);
    EXPECT_DOUBLE_EQ(row["VENITM"].toDouble(), 500);
    EXPECT_EQ(row["TITT"].toString(), "POPESCU ION");
    EXPECT_EQ(row["FURNG"].toString(), "DISTRIGAZ NORD");
    EXPECT_EQ(row["CODCLG"].toString(), "CL778");
    EXPECT_EQ(row["PODG"].toString(), "POD990");
    EXPECT_EQ(row["TITG"].toString(), "POPESCU ION");  // the holder defaults to the titular
    EXPECT_EQ(row["DATACERE"].toString(), "2026-11-20");
    EXPECT_EQ(row["STATUT"].toString(), "APROBAT");
    EXPECT_EQ(row["CUAJUT"].toString(), "X");
    EXPECT_EQ(row["NR_DISP"].toString(), "");
    EXPECT_TRUE(row["DATADISP"].isNull());
    const QJsonObject members = dbf::test::readWithDbfread(f.store->tablePath("Oameni"), "cp1250");
    ASSERT_EQ(members["rows"].toArray().size(), 3);
    for (const QJsonValue &m : members["rows"].toArray())
        EXPECT_EQ(m.toArray()[1].toInteger(), key);
    EXPECT_EQ(dbfreadRow(f.store->tablePath("Oameni"), "CNP", child)["CALITATE"].toString(), "copil");

    // The temporary member table is gone; the log names the application.
    EXPECT_TRUE(QDir(f.temp + "/TmpL226").entryList({"FOm*"}, QDir::Files).isEmpty());
    EXPECT_EQ(logLines(*f.store).last(), "Adaugare Cerere 17 - POPESCU ION");
    EXPECT_EQ(f.store->PeekKey("NR_CERE"), 18);
}

TEST_F(EditorTest, ChecksInTheirOrder)
{
    struct Case {
        const char *what;
        std::function<void(EditorTest &)> change;
        QString balloon;  // "" when the application saves
    } cases[] = {
        {"valid", [](EditorTest &) {}, ""},
        {"applicant CNP", [](EditorTest &t) { t.set("CNPSol", "1800304120011"); }, "CNP incorect!"},
        {"number 0", [](EditorTest &t) { t.set("Nr_Cere", "0"); }, "Numar de cerere incorect!"},
        {"year 2020", [](EditorTest &t) { t.set("AnulDec", "2020"); }, "Anul este incorect!"},
        {"year 2301", [](EditorTest &t) { t.set("AnulDec", "2301"); }, "Anul este incorect!"},
        {"year 2021", [](EditorTest &t) { t.set("AnulDec", "2021"); }, ""},
        {"year 2300", [](EditorTest &t) { t.set("AnulDec", "2300"); }, ""},
        {"period 0", [](EditorTest &t) { t.set("Nr_Luni", "0"); }, "Perioada incorecta pentru Ajutor!"},
        {"period 6", [](EditorTest &t) { t.set("Nr_Luni", "6"); }, "Perioada incorecta pentru Ajutor!"},
        {"period 0 without thermal aid",
         [](EditorTest &t) {
             t.set("Nr_Luni", "0");
             t.check("CuAjut", false);
         },
         ""},
        {"supplier of 3", [](EditorTest &t) { t.set("Furnizor", "ABC"); }, "Lipseste Furnziorul!"},
        {"supplier of 3 without thermal aid", [](EditorTest &t) {
             t.set("Furnizor", "ABC");
             t.check("CuAjut", false);
         }, ""},
        {"supplier of 3 with the thermal supplement", [](EditorTest &t) {
             t.set("Furnizor", "ABC");
             t.check("CuAjut", false);
             t.check("SupT", true);
         }, "Lipseste Furnziorul!"},
        {"tariff 0", [](EditorTest &t) { t.set("Tarif", "0"); }, "Lipseste Tariful GCal!"},
        {"tariff 0 without thermal aid", [](EditorTest &t) {
             t.set("Tarif", "0");
             t.check("CuAjut", false);
         }, ""},
        {"no applicant name", [](EditorTest &t) { t.set("SubSemn", "  \""); }, "Lipseste numele si prenumele Subsemnatului!"},
        // the input holds no more than SUBSEMN does, so the name saves
        {"applicant name over 32", [](EditorTest &t) { t.set("SubSemn", QString(33, u'A')); }, ""},
        {"no titular name", [](EditorTest &t) { t.set("TitT", ""); }, "Lipseste numele si prenumele titularului!"},
        {"titular CNP", [](EditorTest &t) { t.set("CNPT", "123"); }, "CNP incorect!"},
        {"empty titular CNP", [](EditorTest &t) { t.set("CNPT", ""); }, ""},
        {"no locality", [](EditorTest &t) { t.set("Localit", " "); }, "Lipseste Localitatea titularului!"},
        {"no members", [](EditorTest &t) { t.set("NrMembri", "0"); }, "Numar de membri incorect!"},
        {"rejected without reason", [](EditorTest &t) { t.w<QComboBox>("StatutD")->setCurrentIndex(1); },
         "Nu ati scris motivul!"},
        {"1 member, 1 child", [](EditorTest &t) { t.set("Copii14", "1"); }, "Mai multi copii decat membri!"},
        {"3 members, 2 children", [](EditorTest &t) {
             t.set("NrMembri", "3");
             t.set("VenitTotal", "300");
             t.set("Copii14", "1");
             t.set("Copii18", "1");
         }, ""},
        {"no room", [](EditorTest &t) { t.set("NrCam", "0"); }, "Trebuie sa exista macar o camera!"},
        {"no work month", [](EditorTest &t) { t.f.session->setWorkMonth(""); }, "Luna in lucru incorecta!"},
        {"approved above the limits", [](EditorTest &t) { t.set("VenitTotal", "2054"); }, "Cererea NU poate fi APROBATA!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        f.messages.clear();
        editor->beginNew();
        w<QComboBox>("StatutD")->setCurrentIndex(0);  // the status is kept from one application to the next
        fillValid();
        c.change(*this);
        EXPECT_EQ(save(), c.balloon);
        editor->finish();
    }
    // The approval refused above the limits was told first in a message.
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_EQ(f.messages.last().title, "Memorare Cerere");
    EXPECT_EQ(f.messages.last().text, "\rCererea NU se incadreaza pentru ajutor!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 0);  // saving is not storing
}

// A limit stored as text that is not a number would make every percentage 0 without a word: the
// editor refuses to store and says which setting it is.
TEST_F(EditorTest, ALimitThatIsNotANumberStopsTheStoringAndIsNamed)
{
    f.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("Cu1"), QStringLiteral("o suta"));
    f.office.load(*f.settings);
    editor->beginNew();
    fillValid();
    f.messages.clear();
    EXPECT_EQ(save(), "(refused without balloon)");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Memorare Cerere");
    EXPECT_TRUE(f.messages[0].text.contains("Cu1") && f.messages[0].text.contains("\"o suta\"")) << f.messages[0].text.toStdString();
    editor->finish();

    f.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("Cu1"), QStringLiteral("100"));
    f.office.load(*f.settings);
    editor->beginNew();
    fillValid();
    EXPECT_EQ(save(), "");
    editor->finish();
}

// A rejection saves despite an income of 5000 for one person, which would be refused as an
// approval. The supplements show their amounts in the editor but must be stored as zero.
TEST_F(EditorTest, RejectedHouseholdIsStoredWithoutAidOrSupplements)
{
    editor->beginNew();
    fillValid();
    set("VenitTotal", "5000");
    check("SupL", true);
    EXPECT_EQ(w<QLabel>("SumaL")->text(), "20");
    saveSupplement("SupEB", {"ELECTRICA", "E1", "P1", "", "", true});
    // The single-source box makes the difference: the same supplement without it is 30 in the
    // electricity test.
    EXPECT_EQ(w<QLabel>("SumaE")->text(), "70");  // the only source of energy
    // Index 1 is the rejected status, stored as RESPINS; index 0 is the approval that the other
    // tests save with.
    w<QComboBox>("StatutD")->setCurrentIndex(1);
    EXPECT_FALSE(w<QCheckBox>("CuModif")->isEnabled());
    set("MotivC", "Venit peste limita");
    EXPECT_EQ(save(), "");
    editor->finish();
    // storeNew comes after finish and returns the new row's key, which is the only handle the test
    // has for reading it back.
    const qint64 key = editor->storeNew();

    const auto stored = LoadApplication(*f.store, key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, "RESPINS");
    EXPECT_EQ(stored->rejectionReason, "Venit peste limita");
    EXPECT_EQ(stored->percentage, Currency());
    EXPECT_EQ(stored->monthlyMaximum, Currency());
    EXPECT_EQ(stored->total, Currency());
    EXPECT_EQ(stored->solidFuel + stored->electricity + stored->gas + stored->thermal, Currency());
    EXPECT_EQ(stored->powerSupplier, "");
    EXPECT_EQ(stored->powerHolder, "POPESCU ION");  // holders stay
    // The new reason is offered from now on.
    EXPECT_EQ(ReadReasons(editor->reasonsFile()), QStringList{"Venit peste limita"});
    // Clearing the form refills the reason list from the file, and the reason just used must be
    // its first entry.
    editor->ClearFields();
    EXPECT_EQ(w<QComboBox>("MotivC")->findText("Venit peste limita"), 0);
}

TEST_F(EditorTest, DuplicateApplicantAndNumberInTheMonth)
{
    addApplication(*f.store, {10, kMonth, 5, "POPESCU ION"});
    // Gives the seeded application the applicant's CNP, so the form matches it by person. Its
    // number 5 differs from the typed 17, so the first save meets only the CNP duplicate.
    f.store->db().exec("UPDATE Cereri SET CNP=? WHERE NRCRT=10", {applicantCnp});
    editor->beginNew();
    fillValid();
    f.answer = dialogs::Nu;
    EXPECT_EQ(save(), "(refused without balloon)");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "CNP existent");
    EXPECT_EQ(f.messages[0].text, "Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?");
    // The repeated CNP is a question the clerk may answer with Da, but the repeated number is
    // still refused with a balloon and leaves no choice.
    f.answer = dialogs::Da;
    set("Nr_Cere", "5");
    EXPECT_EQ(save(), "Mai exista acest numar de cerere in luna aceasta!");
    editor->finish();

    // Modifying application 10 reports neither itself nor its own number.
    f.messages.clear();
    ASSERT_TRUE(editor->beginExisting("10"));
    EXPECT_EQ(editor->windowTitle(), "Modificare cerere");
    set("Furnizor", "TERMO SA");
    set("Tarif", "400");
    set("NrCam", "1");
    set("NrMembri", "1");
    set("Localit", "SATU MARE");
    set("TitT", "POPESCU ION");
    EXPECT_EQ(save(), "");
    // f.answer is still Da, so a question would not have stopped the save. The empty message list
    // is what proves that the row was not compared with itself.
    EXPECT_TRUE(f.messages.isEmpty());
    editor->finish();
    editor->storeExisting();
    EXPECT_EQ(LoadApplication(*f.store, 10)->tariff, Currency::fromLei(400));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_FALSE(editor->beginExisting("999"));
}

TEST_F(EditorTest, ANewLocalityJoinsTheSuggestionsInRomanianOrder)
{
    int key = 30;
    for (const char *place : {"SIBIU", "TALMACIU", "ZARNESTI"})
        f.store->db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, LOCALIT) VALUES (?,?,?)", {++key, kMonth, place});
    editor->beginNew();
    fillValid();
    set("Localit", QString::fromUtf8("ŞELIMBĂR"));
    EXPECT_EQ(save(), "");
    QStringList items;
    for (int i = 0; i < combo("Localit")->count(); ++i)
        items << combo("Localit")->itemText(i);
    // code-point order would put the new one after ZARNESTI
    EXPECT_EQ(items, (QStringList{"SIBIU", QString::fromUtf8("ŞELIMBĂR"), "TALMACIU", "ZARNESTI"}));
    EXPECT_EQ(text("Localit"), QString::fromUtf8("ŞELIMBĂR"));
}

// Here the CNP matches a member of somebody else's application rather than an applicant. The
// question names that application's number, 8, and not its key, 20. Nu refuses the save and Da
// lets the same form through.
TEST_F(EditorTest, ApplicantWhoIsAMemberElsewhereIsAskedAbout)
{
    addApplication(*f.store, {20, kMonth, 8, "IONESCU VASILE"});
    f.store->db().exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, CALITATE) VALUES (1, 20, 'POPESCU ION', ?, 'adult')",
                       {applicantCnp});
    editor->beginNew();
    fillValid();
    f.answer = dialogs::Nu;
    EXPECT_EQ(save(), "(refused without balloon)");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, "Validare Cerere");
    EXPECT_EQ(f.messages[0].text, "Acest CNP exista la Cererea \r8 la Membrul: POPESCU ION!\rContinuam asa?");
    f.answer = dialogs::Da;
    EXPECT_EQ(save(), "");
}

TEST_F(EditorTest, PrefillFromTheLatestEarlierApplication)
{
    // The applicant was in the VMG register and applied in October with two members.
    f.store->db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, CNP, SUBSEMN, DATACERE) VALUES (5, 1, 3, ?, 'DIN VMG', '2026-01-10')",
                       {applicantCnp});
    // The October row supplies the prefill. Its tariff of 380 differs on purpose from the 415.5
    // seeded for the current month, so the check on Tarif shows which one was taken.
    f.store->db().exec(
        "INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, CNP, SUBSEMN, TITT, CNPT, LOCALIT, ADRESA, FURNT, CODCLT, ASOC, NRCONT, "
        "NR_MEMBRI, TVENIT, L416, ASF, DATACERE, TARIF) VALUES (6, ?, 40, ?, 'POPESCU ION', 'POPESCU ANA', '', 'SATU MARE', "
        "'STR. MORII 4', 'TERMO SA', 'C9', 'ASOC 3', 'N12', 2, '800.50', 'X', '', '2026-10-03', '380')",
        {kMonth - 1, applicantCnp});
    f.store->db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, FURNT, TARIF) VALUES (7, ?, 'TERMO SA', '415.5')", {kMonth});
    f.store->db().exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES "
                       "(1, 6, 'POPESCU ION', ?, '800.50', 'beneficiar'), (2, 6, 'POPESCU ANA', '', 0, 'partener')",
                       {applicantCnp});
    // The two members above were inserted with keys 1 and 2 directly, so the counter is moved past
    // them before the editor takes keys for its copies.
    f.store->SetKey("NROM", 3);

    editor->beginNew();
    check("Actualizare", true);
    // Typing the CNP is what triggers the prefill, so the remaining inputs are only read, not set.
    QTest::keyClicks(w("CNPSol"), applicantCnp);
    EXPECT_EQ(text("SubSemn"), "POPESCU ION");
    EXPECT_EQ(text("TitT"), "POPESCU ANA");
    EXPECT_EQ(text("CNPT"), "");
    EXPECT_EQ(text("Localit"), "SATU MARE");
    EXPECT_EQ(text("Asoc"), "ASOC 3");
    EXPECT_EQ(text("NrCont"), "N12");
    EXPECT_EQ(text("CodClient"), "C9");
    EXPECT_EQ(text("Tarif"), "415.5");  // this month's latest tariff of the supplier
    EXPECT_EQ(text("Nr_Cere"), "40");
    EXPECT_EQ(text("NrMembri"), "2");
    EXPECT_EQ(text("VenitTotal"), "800.5");
    EXPECT_TRUE(w<QCheckBox>("L416")->isChecked());
    EXPECT_EQ(editor->membersModel()->rowCount(), 2);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "A mai depus cererea nr.40 / 03.10.2026.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 2);  // the copies wait in the editor's own table

    // Only the VMG row left: its balloon says so; "numerotare noua" keeps the typed number.
    editor->finish();
    f.store->db().exec("DELETE FROM Cereri WHERE NRCRT=6");
    editor->beginNew();
    // Without this box the earlier application's number is taken over, as the 40 above shows.
    check("NewNo", true);
    set("Nr_Cere", "77");
    QTest::keyClicks(w("CNPSol"), applicantCnp);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().text(), "Beneficiar VMG cererea nr.3 / 10.01.2026.");
    EXPECT_EQ(text("Nr_Cere"), "77");
    editor->finish();
}

TEST_F(EditorTest, CancelledNewApplicationLeavesNothingBehind)
{
    f.store->SetKey("NROM", 100);
    f.store->SetKey("NRCRT", 50);
    editor->beginNew();
    fillValid();
    addMember("POPESCU ION", applicantCnp, 0, "beneficiar");
    EXPECT_EQ(editor->membersModel()->rowCount(), 1);
    editor->reject();
    EXPECT_FALSE(editor->finish());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 0);
    // The application key is taken only when the row is stored, so a cancelled form leaves no gap
    // in NRCRT. A member takes its key as soon as it is added, and that key is not given back.
    EXPECT_EQ(f.store->PeekKey("NRCRT"), 50);  // no application key taken
    EXPECT_EQ(f.store->PeekKey("NROM"), 101);   // one member, one key
    EXPECT_TRUE(QDir(f.temp + "/TmpL226").entryList({"FOm*"}, QDir::Files).isEmpty());
    // What the editor closed with is where the next one starts.
    EXPECT_EQ(f.settings->ReadSetting("CONSTANTE", "PerI"), "5");
}

TEST_F(EditorTest, StartMonthYearAndPeriodComeFromTheWorkMonthUntilRemembered)
{
    // today is the middle of the next year: the work month decides, not the calendar
    const vatrix::clock::FixedForScope later(QDate(2027, 6, 15));
    struct Case {
        const char *workMonth;
        const char *lunaI, *anulI, *perI;  // remembered by the last new application ("" none)
        const char *month, *year, *period;
    } cases[] = {
        {"11.2026", "", "", "", "11", "2026", "5"},
        {"01.2027", "", "", "", "01", "2027", "3"},
        {"03.2027", "", "", "", "03", "2027", "1"},
        {"09.2027", "", "", "", "09", "2027", "5"},  // outside the season: the usual five
        {"", "", "", "", "11", "2027", "5"},         // no work month: November of the year
        {"01.2027", "11", "2026", "4", "12", "2026", "4"},  // what was remembered wins
    };
    for (const Case &c : cases) {
        f.session->setWorkMonth(QString::fromLatin1(c.workMonth));
        f.settings->WriteSetting("CONSTANTE", "LunaI", c.lunaI);
        f.settings->WriteSetting("CONSTANTE", "AnulI", c.anulI);
        f.settings->WriteSetting("CONSTANTE", "PerI", c.perI);
        TAddCerereF fresh(*f.session);
        fresh.beginNew();
        auto *month = fresh.findChild<QComboBox *>("LunaDec");
        ASSERT_TRUE(month);
        EXPECT_EQ(month->currentText(), c.month) << c.workMonth << " " << c.lunaI;
        EXPECT_EQ(fresh.findChild<QLineEdit *>("AnulDec")->text(), c.year) << c.workMonth << " " << c.lunaI;
        EXPECT_EQ(fresh.findChild<QLineEdit *>("Nr_Luni")->text(), c.period) << c.workMonth << " " << c.lunaI;
        fresh.reject();
        fresh.finish();
    }
}

TEST_F(EditorTest, MembersDefaultsRecountAndDeletion)
{
    editor->beginNew();
    fillValid();
    check("Actualizare", true);
    // The first member proposed is the applicant; the next only the family name.
    MemberValues proposed;
    // Only reads the dialog and presses nothing, so whenModal rejects it afterwards and no member
    // is added. That is why the applicant can still be added as the first member below.
    auto propose = [&](QWidget *dialog) {
        proposed = editor->memberDialog().values();
        proposed.name = dialog->findChild<QLineEdit *>("Titular")->text();  // as shown, before any cleaning
    };
    whenModal(propose);
    click("BitBtn3");
    EXPECT_EQ(proposed.name, "POPESCU ION");
    EXPECT_EQ(proposed.cnp, applicantCnp);
    EXPECT_EQ(proposed.role, "beneficiar");
    addMember("POPESCU ION", applicantCnp, 1000, "beneficiar");
    whenModal(propose);
    click("BitBtn3");
    // The trailing space is part of the proposal: the clerk goes on typing the given name right
    // after it.
    EXPECT_EQ(proposed.name, "POPESCU ");
    EXPECT_EQ(proposed.cnp, "");
    addMember("POPESCU MIHAI", cnpFor(QDate(2012, 11, 21), 4), 0, "copil");  // 14 tomorrow
    addMember("POPESCU IOANA", cnpFor(QDate(2008, 11, 20), 5, true), 0, "copil");  // 18 today
    addMember("POPESCU GHEORGHE", cnpFor(QDate(2008, 11, 19), 6), 500, "adult");  // 18 yesterday
    // Four members earn 1000 + 0 + 0 + 500 = 1500. MIHAI is still 13 on the application date and
    // counts in Copii14. IOANA turns 18 on that very day and still counts in Copii18, while
    // GHEORGHE, a day older, does not.
    EXPECT_EQ(text("NrMembri"), "4");
    EXPECT_EQ(text("VenitTotal"), "1500");
    EXPECT_EQ(text("Copii14"), "1");
    EXPECT_EQ(text("Copii18"), "1");

    // Without "Actualizare in cerere" a deletion leaves the counts alone.
    check("Actualizare", false);
    f.answer = dialogs::Da;
    click("BitBtn5");
    EXPECT_EQ(f.messages.last().title, "Stergere Membru");
    EXPECT_EQ(f.messages.last().text, "Stergeti pe POPESCU GHEORGHE ?");  // the member just added is current
    EXPECT_EQ(editor->membersModel()->rowCount(), 3);
    EXPECT_EQ(text("NrMembri"), "4");
    editor->finish();
    EXPECT_EQ(f.store->PeekKey("ACTUALIZARE"), 1);
}

// A resident's or foreigner's code carries no century: the children of a household of residents
// count as children, not as adults born a hundred years earlier.
TEST_F(EditorTest, ResidentChildrenCountAsChildren)
{
    editor->beginNew();
    fillValid();
    const QDate applied = w<QDateEdit>("DataCereD")->date();
    vatrix::clock::FixedForScope fixed(applied);
    check("Actualizare", true);
    addMember("POPESCU ION", applicantCnp, 1000, "beneficiar");
    addMember("POPESCU MIHAI", cnpFor(applied.addYears(-10), 4, false, 7), 0, "copil");
    addMember("POPESCU IOANA", cnpFor(applied.addYears(-16), 5, true, 8), 0, "copil");
    addMember("POPESCU DAN", cnpFor(applied.addYears(-18), 6, false, 9), 0, "copil");  // 18 today: still a child
    addMember("POPESCU ANA", cnpFor(applied.addYears(-40), 7, true, 8), 0, "adult");
    EXPECT_EQ(text("NrMembri"), "5");
    EXPECT_EQ(text("Copii14"), "1");
    EXPECT_EQ(text("Copii18"), "2");
    editor->reject();
    editor->finish();
}

TEST_F(EditorTest, ModifyingLoadsEverythingAndEditsMembersInPlace)
{
    addApplication(*f.store, {30, kMonth, 12, "POPESCU ION"}, 2);
    // LUNADEC is 12 x year plus a month counted from zero: 1 + 12 x 2026 = 24313 must come back as
    // month "02" and year 2026.
    f.store->db().exec("UPDATE Cereri SET CNP=?, LUNADEC=?, NR_LUNI=3, STCIV='V', SITSCOL='S', NRCAM=2, TARIF='390', "
                       "FURNT='TERMO SA', SUMAL='20', SUMAG='10', FURNG='GAZ SA', TITG='POPESCU ANA', STATUT='RESPINS', "
                       "MOTIVR='Acte lipsa', CUAJUT='X', SITPROF='pensionar' WHERE NRCRT=30",
                       {applicantCnp, 1 + 12 * 2026});
    // Another test in the same process may have left the shared balloon visible, and the check
    // below must see only what loading does.
    dialogs::ProblemBalloon::instance().hide();
    ASSERT_TRUE(editor->beginExisting("30"));
    EXPECT_EQ(w<QComboBox>("StCiv")->currentIndex(), 4);
    EXPECT_EQ(w<QComboBox>("SitScol")->currentIndex(), 3);
    EXPECT_EQ(w<QComboBox>("LunaDec")->currentText(), "02");
    EXPECT_EQ(text("AnulDec"), "2026");
    EXPECT_EQ(text("Nr_Luni"), "3");
    EXPECT_EQ(text("Tarif"), "390");
    EXPECT_TRUE(w<QCheckBox>("SupL")->isChecked());
    EXPECT_EQ(w<QLabel>("SumaG")->text(), "10");
    // isHidden tells whether the box itself was hidden. isVisible would be false here in any case,
    // because the editor is not shown.
    EXPECT_FALSE(w<QComboBox>("MotivC")->isHidden());
    EXPECT_EQ(text("MotivC"), "Acte lipsa");
    EXPECT_EQ(text("SitProf"), "pensionar");
    EXPECT_EQ(editor->membersModel()->rowCount(), 2);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().isVisible() ? dialogs::ProblemBalloon::instance().text() : QString(),
              QString());  // loading does not prefill

    // A member deleted while modifying is gone from Oameni even if the editor is cancelled.
    click("BitBtn5");
    // Members of an existing application are edited in Oameni directly, while those of a new one
    // wait in the editor's own table until it is stored. So rejecting the editor cannot bring this
    // one back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=30"), 1);
    editor->reject();
    EXPECT_FALSE(editor->finish());
}

TEST_F(EditorTest, ElectricitySupplementAmountAndDeletion)
{
    editor->beginNew();
    fillValid();
    saveSupplement("SupEB", {"ELECTRICA", "E1", "P1", "", "", false});
    EXPECT_EQ(w<QLabel>("SumaE")->text(), "30");
    saveSupplement("SupGB", {"GAZ SA", "G1", "P2", "", "", false});
    // "&Sterge" on the saved gas supplement empties it.
    whenModal([&](QWidget *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("&Sterge")) {
                EXPECT_TRUE(b->isEnabled());
                QTest::mouseClick(b, Qt::LeftButton);
            }
    });
    // The second click reopens the supplement saved just before, which is the state in which
    // "&Sterge" is enabled.
    click("SupGB");
    EXPECT_EQ(w<QLabel>("SumaG")->text(), "0");
    EXPECT_EQ(save(), "");
    editor->finish();
    const auto stored = LoadApplication(*f.store, editor->storeNew());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->electricity, Currency::fromLei(30));
    EXPECT_EQ(stored->powerPod, "P1");
    EXPECT_EQ(stored->gas, Currency());
    // Joined so that one comparison covers four fields. Deleting a supplement clears its holder
    // too, whereas a rejected application keeps its holders.
    EXPECT_EQ(stored->gasSupplier + stored->gasClientCode + stored->gasPod + stored->gasHolder, "");
    // The next application proposes the saved number + 1.
    editor->ClearFields();
    EXPECT_EQ(text("Nr_Cere"), "18");
}

TEST_F(EditorTest, EnterMovesToTheNextInputAlsoFromAList)
{
    editor->beginNew();
    editor->show();
    QApplication::setActiveWindow(editor.get());
    // Qt reports no focus widget while the application has no active window, so the focus checks
    // can start only once the editor is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    EXPECT_EQ(QApplication::focusWidget(), w("CNPSol"));  // where a new application starts
    QTest::keyClick(w("CNPSol"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w("SubSemn"));
    combo("Localit")->setFocus();
    // The key goes to whichever widget really holds the focus after setFocus, as a key press from
    // the keyboard would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w("Adresa"));
    editor->reject();
    editor->finish();
}
