#include "ui/admin_window.h"

#include "core/dialogs/problem_balloon.h"
#include "core/embedded_files.h"
#include "core/office_settings.h"
#include "core/password.h"

#include "admin_test_support.h"
#include "dialogs/modal_helper.h"
#include "qt_printers.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vatrix;
using namespace vatrix::dialogs;

namespace {

// Section that setting() reads and some tests fill in advance. The administrator's password lies
// elsewhere, under INIT / WIN.
const QString kSetari = QStringLiteral("SETARI");

// The parent folder must exist already. ASSERT_TRUE leaves only this helper, so after a failed
// open the calling test still runs on and its later checks fail as well.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An unreadable file gives the same empty array as an empty one, so a comparison with non-empty
// bytes fails in both cases.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AdminWindowTest : public ::testing::Test
{
protected:
    // Has to change the environment before a window is opened, because loading the settings can
    // already create the backup folder. It runs after the scratch member is built, whose path it
    // needs.
    void SetUp() override
    {
        // The first automatic-backup folder goes under the user's documents: keep it in the scratch folder.
        m_savedHome = qgetenv("HOME");
        // qgetenv() gives an empty array for an unset variable; TearDown() takes empty as unset
        // and removes the variable again.
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", (scratch.root.path() + QStringLiteral("/home")).toUtf8());
        // On Linux the documents folder can be configured in a file under XDG_CONFIG_HOME, so
        // moving HOME alone could still lead to the user's real folder.
        qputenv("XDG_CONFIG_HOME", (scratch.root.path() + QStringLiteral("/home/.config")).toUtf8());
        QDir().mkpath(scratch.root.path() + QStringLiteral("/home"));
        folders = {scratch.programFolder, scratch.dataFolder, scratch.dataFolder, false};
    }

    // The environment belongs to the whole process, so it would otherwise keep pointing later
    // tests at a scratch folder that is already deleted.
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    /// A loaded window, shown (not modal) so that its buttons can be clicked.
    std::unique_ptr<TForm4> openWindow()
    {
        auto window = std::make_unique<TForm4>(office, *scratch.settings, folders);
        // Records the path instead of starting an outside program; true reports a successful
        // opening. The lambda holds this, so the window must not outlive the fixture.
        window->setFileOpener([this](const QString &path) {
            opened << path;
            return true;
        });
        // Not a pure read: when no automatic-backup folder is stored yet, loading creates one and
        // writes it to the machine settings.
        window->LoadSettings();
        window->show();
        return window;
    }

    // Both the object name and the type must match. EXPECT_NE does not stop the test, so a failed
    // lookup is reported with its name and the null pointer is still returned.
    template <class T = QLineEdit>
    static T *find(TForm4 &window, const char *name)
    {
        T *widget = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static void click(TForm4 &window, const char *button)
    {
        QTest::mouseClick(find<QPushButton>(window, button), Qt::LeftButton);
    }

    // Types the text key by key, so that the input's own handling of keys (upper-casing, limits,
    // mirrored captions) runs as it does for a user.
    static void retype(TForm4 &window, const char *input, const QString &text)
    {
        QLineEdit *edit = find(window, input);
        edit->setFocus();
        edit->selectAll();
        // Removes the selected text explicitly; with an empty text keyClicks() sends nothing and
        // the old value would stay.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The name must match an entry exactly, capitals included: findText() gives -1 for an unknown
    // one, and that clears the choice instead of failing.
    static void chooseCounty(TForm4 &window, const QString &county)
    {
        auto *combo = find<QComboBox>(window, "JudetC");
        combo->setCurrentIndex(combo->findText(county));
    }

    /// Fills the identity so that "Memoreaza si inchide" accepts it.
    static void fillIdentity(TForm4 &window)
    {
        retype(window, "Localit", QStringLiteral("Floresti"));
        chooseCounty(window, QStringLiteral("CLUJ"));
        // Differs only in the last digit from 12345675, which the first test shows being refused,
        // so other digits cannot be put here freely. The county code needs no typing, since
        // choosing CLUJ fills it.
        retype(window, "CodFiscal", QStringLiteral("12345674"));
    }

    // These ask the Settings object and not the widgets, so they show what was really stored.
    // Tests compare an absent value with an empty string.
    QString setting(const char *key) const { return scratch.settings->ReadSetting(kSetari, QString::fromLatin1(key)); }
    QString machine(const char *key) const { return scratch.settings->ReadMachine(QString::fromLatin1(key)); }

    // The balloon is one object for the whole process and may still hold the text of an earlier
    // problem; only a visible one counts, otherwise the result is empty.
    static QString balloon()
    {
        return ProblemBalloon::instance().isVisible() ? ProblemBalloon::instance().text() : QString();
    }

    ScratchInstallation scratch;
    // The window writes into this object when it loads and saves. It lives through all windows of
    // one test, so a test that imitates a new run must reset it to the defaults.
    OfficeSettings office = OfficeSettings::defaults();
    AdminFolders folders;
    QStringList opened;

private:
    QByteArray m_savedHome, m_savedConfig;
};

TEST_F(AdminWindowTest, FreshInstallationRefusesUntilTheIdentityIsComplete)
{
    MessageLog messages;
    auto window = openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Administrare program"));
    EXPECT_EQ(find<QComboBox>(*window, "JudetC")->count(), 48);
    EXPECT_EQ(find<QComboBox>(*window, "JudetC")->currentIndex(), -1);
    EXPECT_EQ(find(*window, "Lim1")->text(), QStringLiteral("200"));
    EXPECT_EQ(find<QLabel>(*window, "Cap10")->text(), QStringLiteral("1386"));
    EXPECT_EQ(find(*window, "IndE2")->text(), QStringLiteral("70"));
    EXPECT_EQ(find(*window, "CL3")->text(), QStringLiteral("1.7"));

    struct Step {
        const char *input;
        QString typed;
        const char *county;
        QString refusal;
    };
    const Step steps[] = {
        {nullptr, {}, nullptr, QStringLiteral("Nu ati completat numele UAT!")},
        {"Localit", QStringLiteral("  "), nullptr, QStringLiteral("Nu ati completat numele UAT!")},
        {"Localit", QStringLiteral("floresti"), nullptr, QStringLiteral("Nu ati ales Judetul!")},
        {nullptr, {}, "CLUJ", QStringLiteral("Nu ati scris Codul Fiscal!")},
        {"CodFiscal", QStringLiteral("12345675"), nullptr, QStringLiteral("Cod Fiscal incorect!")},
        {"CodFiscal", QStringLiteral("RO 12345674"), nullptr, QStringLiteral("Scrieti Codul Fiscal numai cu cifre, fara RO!")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.refusal.toStdString());
        if (step.input)
            retype(*window, step.input, step.typed);
        if (step.county)
            chooseCounty(*window, QString::fromLatin1(step.county));
        click(*window, "MemoreazaB");
        EXPECT_EQ(balloon(), step.refusal);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(setting("PRIMARIA").isEmpty()) << "nothing is stored before the checks pass";
    }
    EXPECT_EQ(find(*window, "Localit")->text(), QStringLiteral("FLORESTI"));

    retype(*window, "CodFiscal", QStringLiteral("  12345674 "));
    click(*window, "MemoreazaB");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(messages.seen.empty());
    EXPECT_EQ(setting("PRIMARIA"), QStringLiteral("FLORESTI"));
    EXPECT_EQ(setting("SIRUES"), QStringLiteral("12345674"));
    EXPECT_EQ(setting("JUDET"), QStringLiteral("CLUJ"));
    EXPECT_EQ(setting("CODJUD"), QStringLiteral("12"));
    EXPECT_EQ(setting("Lim11"), QStringLiteral("2053"));
    EXPECT_EQ(setting("CL4"), QStringLiteral("2.37"));
    EXPECT_EQ(office.uatName, QStringLiteral("FLORESTI"));
    EXPECT_EQ(office.county, QStringLiteral("CLUJ"));
}

TEST_F(AdminWindowTest, CountyChoiceFillsOnlyAnEmptyCountyCode)
{
    struct Case {
        QString typedCode, county, expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("CLUJ"), QStringLiteral("12")},
        {QStringLiteral("07"), QStringLiteral("CLUJ"), QStringLiteral("07")},
        {{}, QStringLiteral("ALBA"), QStringLiteral("01")},
        {{}, QStringLiteral("MURES"), QStringLiteral("26")},
        {{}, QStringLiteral("CALARASI"), QStringLiteral("51")},
        {QStringLiteral("28"), QStringLiteral("MURES"), QStringLiteral("28")},
        {{}, QStringLiteral("SECTOR 6"), QStringLiteral("46")},
    };
    for (const Case &c : cases) {
        auto window = openWindow();
        retype(*window, "CodJud", c.typedCode);
        chooseCounty(*window, c.county);
        EXPECT_EQ(find(*window, "CodJud")->text(), c.expected) << c.county.toStdString();
    }
    // A stored county without its code shows the county's own code, which then follows the
    // county chosen.
    scratch.settings->WriteSetting(kSetari, QStringLiteral("JUDET"), QStringLiteral("cluj"));
    auto window = openWindow();
    EXPECT_EQ(find<QComboBox>(*window, "JudetC")->currentText(), QStringLiteral("CLUJ"));
    EXPECT_EQ(find(*window, "CodJud")->text(), QStringLiteral("12"));
    chooseCounty(*window, QStringLiteral("OLT"));
    EXPECT_EQ(find(*window, "CodJud")->text(), QStringLiteral("28"));
}

TEST_F(AdminWindowTest, LimitsMirrorIntoCaptionsAndEscapeDiscardsEdits)
{
    MessageLog messages;
    scratch.settings->WriteSetting(kSetari, QStringLiteral("Lim1"), QStringLiteral("250"));
    // Built here instead of through openWindow(), which shows the window at once; Execute() has to
    // show it modally itself.
    TForm4 window(office, *scratch.settings, folders);
    window.LoadSettings();
    auto *lim1 = find(window, "Lim1");
    auto *cap1 = find<QLabel>(window, "Cap1");
    EXPECT_EQ(cap1->text(), QStringLiteral("250"));

    // Must be arranged before Execute(), which returns only when the window closes. The lambda
    // runs while the window is open and has to close it, here with Escape.
    whenModal<TForm4>([&](TForm4 *shown) {
        lim1->setFocus();
        lim1->selectAll();
        QTest::keyClicks(lim1, QStringLiteral("375"));
        EXPECT_EQ(lim1->text(), QStringLiteral("375"));
        EXPECT_EQ(cap1->text(), QStringLiteral("375"));
        QTest::keyClicks(find(*shown, "Edit2"), QStringLiteral("neaplicata"));
        QTest::keyClick(lim1, Qt::Key_Escape);
        EXPECT_FALSE(shown->isVisible());
    });
    EXPECT_FALSE(window.Execute());
    // The window object is still alive after Escape, so its inputs must go back to the stored 250;
    // otherwise the discarded 375 would reappear at the next opening.
    EXPECT_EQ(lim1->text(), QStringLiteral("250"));
    EXPECT_EQ(cap1->text(), QStringLiteral("250"));
    EXPECT_EQ(setting("Lim1"), QStringLiteral("250"));
    // The first limit belongs to Lim1. Loading replaced the default 200 with the stored 250, and
    // the abandoned edit did not touch it.
    EXPECT_EQ(office.limits[0], Currency::fromLei(250));
    EXPECT_TRUE(find(window, "Edit2")->text().isEmpty()) << "a password typed but not applied stays behind";
    EXPECT_TRUE(messages.seen.empty());
}

TEST_F(AdminWindowTest, EnterMovesToTheNextInputAndNeverCloses)
{
    // No recalculation is set on this window, which keeps RecalcB disabled; the case starting at
    // Cu11 depends on that.
    auto window = openWindow();
    struct Case {
        const char *from, *to;
    };
    // The pairs are separate samples of the order and not one chain, since each sets its own
    // starting focus. The last one shows that Enter only reaches MemoreazaB and does not press it.
    for (const Case &c : {Case{"Localit", "CodFiscal"}, Case{"Lim1", "Cu1"}, Case{"Cu11", "IndL"} /* the disabled RecalcB is passed over */,
                          Case{"CL3", "CL4"}, Case{"Edit2", "Edit3"}, Case{"Edit3", "MemoreazaB"}}) {
        QWidget *from = window->findChild<QWidget *>(QString::fromLatin1(c.from));
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Return);
        // Asks the window for its focus child, which also works when the platform has not made the
        // window the active one.
        EXPECT_EQ(window->focusWidget()->objectName(), QString::fromLatin1(c.to)) << c.from;
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(AdminWindowTest, SavedValuesComeBackInANewRun)
{
    {
        auto window = openWindow();
        fillIdentity(*window);
        // Quotes are dropped and the double space becomes one, so the stored PRIMAR is: Ion
        // Popescu.
        retype(*window, "Edit7", QStringLiteral("Ion  \"Popescu\""));
        find<QComboBox>(*window, "ComboBox1")->setCurrentIndex(2);
        find<QComboBox>(*window, "UAT")->setCurrentIndex(3);
        retype(*window, "Cu3", QStringLiteral("85"));
        retype(*window, "IndL", QStringLiteral("25"));
        retype(*window, "CL1", QStringLiteral("0.9"));
        click(*window, "MemoreazaB");
        // ASSERT, because after a refused save all the comparisons below would only repeat the
        // same failure.
        ASSERT_FALSE(window->isVisible());
    }
    EXPECT_EQ(setting("PRIMAR"), QStringLiteral("Ion Popescu"));
    // The two combo boxes are stored differently: ComboBox1 by its index, so 2 comes back as
    // MUNICIPIUL, and UAT by its text.
    EXPECT_EQ(setting("TIPLOC"), QStringLiteral("2"));
    EXPECT_EQ(setting("UAT"), QStringLiteral("Orasul"));
    EXPECT_EQ(setting("Cu3"), QStringLiteral("85"));
    EXPECT_EQ(setting("IndL"), QStringLiteral("25"));
    EXPECT_EQ(setting("CL1"), QStringLiteral("0.9"));

    // Forgets what the first window left in memory, so that the values checked from here on can
    // only come from the settings.
    office = OfficeSettings::defaults();
    auto window = openWindow();
    EXPECT_EQ(find(*window, "Edit7")->text(), QStringLiteral("Ion Popescu"));
    EXPECT_EQ(find<QComboBox>(*window, "ComboBox1")->currentText(), QStringLiteral("MUNICIPIUL"));
    EXPECT_EQ(find<QComboBox>(*window, "UAT")->currentText(), QStringLiteral("Orasul"));
    EXPECT_EQ(find(*window, "Cu3")->text(), QStringLiteral("85"));
    EXPECT_EQ(find(*window, "IndL")->text(), QStringLiteral("25"));
    EXPECT_EQ(find(*window, "CL1")->text(), QStringLiteral("0.9"));
    EXPECT_EQ(office.consumption[0], *Currency::parse(u"0.9"));
}

// Checks two kinds of storing that fail, the office settings and the server folder. In both the
// window must report an error and keep the earlier state, in the widgets as in memory.
TEST_F(AdminWindowTest, UnwritableSettingsAreReportedAndNothingChanges)
{
    MessageLog messages;
    writeFile(scratch.root.path() + QStringLiteral("/file.txt"), "x");
    // A path below a regular file can never become a folder, whatever rights the test runs with,
    // so writing there fails reliably without changing permissions.
    const QString nowhere = scratch.root.path() + QStringLiteral("/file.txt/sub");
    Settings broken(nowhere, scratch.programFolder, nowhere + QStringLiteral("/Vatrix94.ini"));
    // openWindow() would use the working scratch settings, so this window is built directly on the
    // broken ones.
    TForm4 window(office, broken, folders);
    window.LoadSettings();
    window.show();
    EXPECT_EQ(window.automaticBackupFolder(), QStringLiteral("-")) << "a first folder that cannot be stored";

    // A complete identity gets past the checks, which leaves the failed writing as the only reason
    // for the error.
    fillIdentity(window);
    click(window, "MemoreazaB");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messages.only().kind, int(Error));
    EXPECT_TRUE(office.uatName.isEmpty()) << "the program keeps computing with what is stored";

    // A server folder that cannot be remembered is no successful connection.
    const QString server = scratch.root.path() + QStringLiteral("/server");
    QDir().mkpath(server);
    // All three tables are present, so the folder passes the check of its contents and only
    // remembering it can fail.
    for (const char *table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
        writeFile(server + u'/' + QString::fromLatin1(table), "x");
    window.setFolderChooser([&](const QString &, QString &folder) {
        folder = server;
        return true;
    });
    // Drops the error of the failed save; only() accepts exactly one message.
    messages.clear();
    click(window, "ModiCaleB");
    EXPECT_EQ(messages.only().kind, int(Error));
    EXPECT_FALSE(window.quitRequested());
    EXPECT_EQ(window.serverFolder(), QStringLiteral("-"));
}

// RecalcB stores the edits first and then calls the function. The checks inside the callback prove
// that order: by then 300 is both in memory and in the settings. No identity is filled in here, so
// this way of saving does not ask for one, and the window stays open.
TEST_F(AdminWindowTest, RecalculationRunsOnTheSavedValues)
{
    auto window = openWindow();
    EXPECT_FALSE(find<QPushButton>(*window, "RecalcB")->isEnabled());
    int runs = 0;
    window->setRecalculation([&] {
        ++runs;
        EXPECT_EQ(office.limits[0], Currency::fromLei(300));
        EXPECT_EQ(setting("Lim1"), QStringLiteral("300"));
    });
    retype(*window, "Lim1", QStringLiteral("300"));
    click(*window, "RecalcB");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(window->isVisible());
}

// A stored limit that is not a number: the window shows it as stored, saving keeps it, and the
// computation it hands on refuses with a message naming it, until the office corrects it.
TEST_F(AdminWindowTest, ALimitThatIsNotANumberIsShownKeptAndStopsTheRecalculation)
{
    scratch.settings->WriteSetting(kSetari, QStringLiteral("Lim1"), QStringLiteral("abc"));
    office.load(*scratch.settings);
    auto window = openWindow();
    EXPECT_EQ(find(*window, "Lim1")->text(), QStringLiteral("abc"));
    QString problem;
    window->setRecalculation([&] { problem = office.computationProblem(); });
    click(*window, "RecalcB");
    EXPECT_TRUE(problem.contains(QStringLiteral("Lim1")) && problem.contains(QStringLiteral("\"abc\""))) << problem.toStdString();
    EXPECT_EQ(setting("Lim1"), QStringLiteral("abc")) << "saving never turns it into a number nobody chose";

    retype(*window, "Lim1", QStringLiteral("250"));
    click(*window, "RecalcB");
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(office.limits[0], Currency::fromLei(250));
    EXPECT_EQ(setting("Lim1"), QStringLiteral("250"));
}

TEST_F(AdminWindowTest, PasswordGroup)
{
    // Written before each case, so that an unchanged password can be told apart from a removed or
    // replaced one.
    const QString before = hashPassword(QStringLiteral("Vechi1"));
    struct Case {
        const char *name;
        QString first, second;
        int answer;
        QString title, text;
        int kind;
        enum { Unchanged, Empty, NewHash } stored;
    };
    // Nou1 and nou1 count as different, so capitals matter. Two empty inputs are a request to
    // remove the password, carried out only after Da; this question bears the title of an error
    // but is a Warning.
    const Case cases[] = {
        {"different", QStringLiteral("Nou1"), QStringLiteral("nou1"), OK, QStringLiteral("Eroare la completare"),
         QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"), Error, Case::Unchanged},
        {"same", QStringLiteral("Nou1"), QStringLiteral("Nou1"), OK, QStringLiteral("Confirmare"),
         QStringLiteral("\rParola a fost schimbata cu succes!"), Information, Case::NewHash},
        {"both empty, Da", {}, {}, Da, QStringLiteral("Eroare la completare"),
         QStringLiteral("ATENTIE !\rDoriti sa dezactivati parola de administrator?"), Warning, Case::Empty},
        {"both empty, Nu", {}, {}, Nu, QStringLiteral("Eroare la completare"),
         QStringLiteral("ATENTIE !\rDoriti sa dezactivati parola de administrator?"), Warning, Case::Unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scratch.settings->WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), before);
        // A new log for each case, so that only() counts that case alone. The answer must be set
        // before the click, because the message is answered during it.
        MessageLog messages;
        messages.answer = c.answer;
        auto window = openWindow();
        retype(*window, "Edit2", c.first);
        retype(*window, "Edit3", c.second);
        click(*window, "SchimbaB");
        const MessageRequest shown = messages.only();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.kind, c.kind);
        const QString stored = scratch.settings->ReadSetting(QStringLiteral("INIT"), QStringLiteral("WIN"));
        switch (c.stored) {
        case Case::Unchanged: EXPECT_EQ(stored, before); break;
        case Case::Empty: EXPECT_TRUE(stored.isEmpty()); break;
        case Case::NewHash:
            // Checked with verifyPassword() and not against a second hash, so the test does not
            // depend on the same password giving the same hash twice. The next line makes sure
            // that the plain text is not part of what is stored.
            EXPECT_TRUE(verifyPassword(c.first, stored));
            EXPECT_FALSE(stored.contains(c.first));
            EXPECT_TRUE(find(*window, "Edit2")->text().isEmpty());
            EXPECT_TRUE(find(*window, "Edit3")->text().isEmpty());
            break;
        }
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(AdminWindowTest, ServerFolderIsCheckedBeforeItIsStored)
{
    const QString partial = scratch.root.path() + QStringLiteral("/partial");
    const QString complete = scratch.root.path() + QStringLiteral("/complete");
    QDir().mkpath(partial);
    QDir().mkpath(complete);
    writeFile(partial + QStringLiteral("/Cereri.dbf"), "x");
    writeFile(partial + QStringLiteral("/Oameni.dbf"), "x");
    writeFile(complete + QStringLiteral("/Cereri.dbf"), "x");
    writeFile(complete + QStringLiteral("/Oameni.dbf"), "x");
    // The same table is called Log.dbf in another test; the check of the folder must accept it in
    // either spelling, also where file names are case-sensitive.
    writeFile(complete + QStringLiteral("/LOG.DBF"), "x");

    struct Case {
        QString chosen;
        QString title, text;
        int kind;
        bool connects;
    };
    // The program's own data folder holds no tables here, yet it gets its own refusal, so that
    // comparison comes before the check of the tables. Its trailing slash must not hide the match.
    // The connecting case has to stay last: it leaves SERVER stored, while the refused cases
    // expect it to be empty.
    const Case cases[] = {
        {partial, QStringLiteral("Conectare server"),
         QStringLiteral("Baza de date ") + partial + QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"), Error,
         false},
        {scratch.dataFolder + u'/', QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"),
         Error, false},
        {complete + u'/', QStringLiteral("Conectat la server"),
         QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"), Information, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        MessageLog messages;
        auto window = openWindow();
        QString offered;
        window->setFolderChooser([&](const QString &title, QString &folder) {
            EXPECT_EQ(title, QStringLiteral("Indicati baza de date din retea"));
            folder = c.chosen;
            return true;
        });
        click(*window, "ModiCaleB");
        const MessageRequest shown = messages.only();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(window->quitRequested(), c.connects);
        EXPECT_EQ(window->isVisible(), !c.connects);
        // The folder was chosen with a trailing slash and is stored without it.
        EXPECT_EQ(machine("SERVER"), c.connects ? complete : QString());
    }
}

TEST_F(AdminWindowTest, BackToLocalWork)
{
    MessageLog messages;
    auto window = openWindow();
    click(*window, "DelCaleB");
    EXPECT_EQ(balloon(), QStringLiteral("Nu aveti ce sterge."));
    EXPECT_TRUE(messages.seen.empty());

    // Written behind the window's back, so a new window is needed to load it.
    scratch.settings->WriteMachine(QStringLiteral("SERVER"), QStringLiteral("/srv/vatrix"));
    window = openWindow();
    EXPECT_EQ(window->serverFolder(), QStringLiteral("/srv/vatrix"));
    messages.answer = Nu;
    click(*window, "DelCaleB");
    EXPECT_EQ(machine("SERVER"), QStringLiteral("/srv/vatrix"));
    EXPECT_FALSE(window->quitRequested());

    // The question answered with Nu is still in the log; without this the count below would be 3
    // instead of 2.
    messages.clear();
    messages.answer = Da;
    click(*window, "DelCaleB");
    // ASSERT, because the next lines index both entries: first the question, then the
    // confirmation.
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].text, QStringLiteral("Doriti sa va deconectati de la server?"));
    EXPECT_EQ(messages.seen[1].title, QStringLiteral("Deconectat de la server"));
    EXPECT_TRUE(machine("SERVER").isEmpty());
    EXPECT_TRUE(window->quitRequested());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AdminWindowTest, AutomaticBackupFolderGetsAFirstValueOnce)
{
    auto window = openWindow();
    const QString first = defaultAutomaticBackupFolder();
    // Also proves that the redirected HOME took effect and that the test does not write into the
    // user's real documents.
    EXPECT_TRUE(first.startsWith(scratch.root.path())) << first.toStdString();
    EXPECT_EQ(machine("CALESALVARI"), first);
    EXPECT_EQ(window->automaticBackupFolder(), first);
    EXPECT_TRUE(QFileInfo(first).isDir());

    // Switched off stays switched off.
    scratch.settings->WriteMachine(QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    window = openWindow();
    EXPECT_EQ(window->automaticBackupFolder(), QStringLiteral("-"));
    EXPECT_EQ(machine("CALESALVARI"), QStringLiteral("-"));
}

TEST_F(AdminWindowTest, AutomaticBackupFolderMustBeWritable)
{
    const QString old = scratch.root.path() + QStringLiteral("/old");
    scratch.settings->WriteMachine(QStringLiteral("CALESALVARI"), old);
    writeFile(scratch.root.path() + QStringLiteral("/file.txt"), "x");
    const QString unwritable = scratch.root.path() + QStringLiteral("/file.txt/sub");
    const QString writable = scratch.root.path() + QStringLiteral("/backups");
    QDir().mkpath(writable);
    // A file that is already there under such a plain name must survive the write test; its name
    // and its content are both checked at the end.
    writeFile(writable + QStringLiteral("/test.txt"), "the office's own file");

    MessageLog messages;
    auto window = openWindow();
    QString chosen = unwritable;
    // Holds chosen by reference, so the second click gets another folder without a new chooser.
    // The dialog is offered the current folder, which is still the old one at the second click,
    // because the first choice was refused.
    window->setFolderChooser([&](const QString &title, QString &folder) {
        EXPECT_EQ(title, QStringLiteral("Indicati calea salvarilor automate"));
        EXPECT_EQ(folder, old);
        folder = chosen;
        return true;
    });
    click(*window, "ModiSaveB");
    MessageRequest shown = messages.only();
    EXPECT_EQ(shown.title, QStringLiteral("Stabilire cale salvari"));
    EXPECT_EQ(shown.text, QStringLiteral("Nu pot scrie in ") + unwritable
                              + QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"));
    EXPECT_EQ(shown.kind, int(Error));
    EXPECT_EQ(machine("CALESALVARI"), old);
    EXPECT_EQ(window->automaticBackupFolder(), old);

    messages.clear();
    // The trailing slash disappears from the message as well as from the stored path.
    chosen = writable + u'/';
    click(*window, "ModiSaveB");
    shown = messages.only();
    EXPECT_EQ(shown.title, QStringLiteral("Salvari automate"));
    EXPECT_EQ(shown.text, QStringLiteral("Calea pentru Salvari Automate este acum \r") + writable + u'.');
    EXPECT_EQ(machine("CALESALVARI"), writable);
    EXPECT_EQ(window->automaticBackupFolder(), writable);
    // The write test leaves the folder as it found it.
    EXPECT_EQ(QDir(writable).entryList(QDir::Files), QStringList{QStringLiteral("test.txt")});
    EXPECT_EQ(readFile(writable + QStringLiteral("/test.txt")), QByteArray("the office's own file"));
}

TEST_F(AdminWindowTest, AutomaticBackupsInNetworkModeAndSwitchingOff)
{
    MessageLog messages;
    // Set before openWindow(), so that the window is built in network mode.
    folders.networkMode = true;
    auto window = openWindow();
    bool asked = false;
    // The assignment is also the result, so the chooser would accept if it were called. It must
    // not be: the refusal comes before the user is asked for a folder.
    window->setFolderChooser([&](const QString &, QString &) { return asked = true; });
    click(*window, "ModiSaveB");
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.only().text, QStringLiteral("Numai Serverul poate salva automat!"));

    messages.clear();
    messages.answer = Da;
    // Switching off is allowed in network mode, although choosing a folder is not.
    click(*window, "DelSaveB");
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].text, QStringLiteral("Doriti sa dezactivati salvarea automata?"));
    EXPECT_EQ(messages.seen[1].text, QStringLiteral("Salvarea automata a fost dezactivata!"));
    EXPECT_EQ(machine("CALESALVARI"), QStringLiteral("-"));
    EXPECT_EQ(window->automaticBackupFolder(), QStringLiteral("-"));

    messages.clear();
    click(*window, "DelSaveB");
    EXPECT_EQ(balloon(), QStringLiteral("Salvarea automata este deja dezactivata."));
    EXPECT_TRUE(messages.seen.empty());
}

TEST_F(AdminWindowTest, TemplateMenuEditsAfterTheWarning)
{
    MessageLog messages;
    auto window = openWindow();
    const QString path = scratch.dataFolder + QStringLiteral("/ModCerereS.rtf");
    writeFile(path, "{\\rtf1 [NUME]}");
    auto *edit = window->findChild<QAction *>(QStringLiteral("EditCerereS"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Modifica modelul"));
    // Replaces the opener of openWindow() with one that checks the log at the moment of opening; a
    // check after trigger() could not tell which came first.
    window->setFileOpener([&](const QString &file) {
        EXPECT_EQ(messages.seen.size(), 1u) << "the warning comes first";
        opened << file;
        return true;
    });
    edit->trigger();
    EXPECT_EQ(messages.only().title, QStringLiteral("Modificare formulare"));
    EXPECT_EQ(opened, QStringList{path});

    // A template that is not there is an error, not silence.
    messages.clear();
    // The warning is shown again and the error follows it, hence two messages, while opened keeps
    // its single entry from the first time.
    QFile::remove(path);
    edit->trigger();
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[1].kind, int(Error));
    EXPECT_EQ(opened.size(), 1);
}

// Resetting overwrites a file the office may have edited, so it asks first. Nu must leave the
// bytes alone, and so must a reset that fails after Da.
TEST_F(AdminWindowTest, TemplateResetReplacesTheFileOrKeepsIt)
{
    MessageLog messages;
    auto window = openWindow();
    const QString path = scratch.dataFolder + QStringLiteral("/Referat.rtf");
    writeFile(path, "edited by the office");
    auto *reset = window->findChild<QAction *>(QStringLiteral("RefaReferat"));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), QStringLiteral("Refa modelul initial"));

    messages.answer = Nu;
    reset->trigger();
    EXPECT_EQ(messages.only().text,
              QStringLiteral("Doriti readucerea modelului de Referat la forma initiala?\r( Acesta trebuie sa fie inchis! )"));
    EXPECT_EQ(readFile(path), QByteArray("edited by the office"));

    messages.clear();
    messages.answer = Da;
    reset->trigger();
    ASSERT_EQ(messages.seen.size(), 2u);
    const MessageRequest outcome = messages.seen[1];
    EXPECT_EQ(outcome.title, QStringLiteral("Refacere Model"));
    // The outcome depends on what is embedded in the program under test, so both results are
    // accepted, each with its own demands on the file.
    if (hasResource(QStringLiteral("Model"), QStringLiteral("Referat"))) {
        EXPECT_EQ(outcome.text, QStringLiteral("\rModelul de Referat a fost refacut!"));
        EXPECT_EQ(readFile(path), resourceBytes(QStringLiteral("Model"), QStringLiteral("Referat")));
    } else {
        // This build carries no such template: the office's file must survive the attempt.
        EXPECT_EQ(outcome.kind, int(Error));
        EXPECT_EQ(readFile(path), QByteArray("edited by the office"));
    }
    // No temporary or backup copy beginning with Referat may stay in the data folder, whichever
    // way the reset ended.
    EXPECT_EQ(QDir(scratch.dataFolder).entryList({QStringLiteral("Referat*")}, QDir::Files),
              QStringList{QStringLiteral("Referat.rtf")});
}

}  // namespace
