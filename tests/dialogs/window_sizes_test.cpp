// Every window the program opens fits a 1280x720 screen: with its title bar and borders it stays
// inside the screen above a taskbar, and every input and text in it is whole and inside it.
// The offices run small monitors; a window wider or taller than the screen hides its buttons.

#include "app/startup_window.h"
#include "applications/application_date_dialog.h"
#include "applications/application_editor.h"
#include "applications/applications_list.h"
#include "applications/choose_month_dialog.h"
#include "applications/member_dialog.h"
#include "applications/month_count_dialog.h"
#include "applications/numbering_dialog.h"
#include "applications/supplement_dialog.h"
#include "backup/backup_window.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/dialogs/progress_window.h"
#include "reports/dispositions/dispositions_dialogs.h"
#include "reports/payment_statement/payment_statement_dialog.h"
#include "reports/application_documents/choose_applications_dialog.h"
#include "months/add_month_dialog.h"
#include "months/period_window.h"
#include "ui/admin_window.h"
#include "ui/edit_password_dialog.h"
#include "ui/log_view.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "windows/session_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// The clerk's screen and what the system takes of it: a Windows 10 title bar and borders at
// 100 % scale as Qt counts them in frameGeometry, and the taskbar at the bottom.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kTaskbar = 40;
constexpr int kBorder = 8;
constexpr int kTitleBar = 31;
// 1280 - 2 * 8 = 1264 pixels, with a border taken off on the left and on the right.
constexpr int kMaxContentWidth = kScreenWidth - 2 * kBorder;
// 720 - 40 - 31 - 8 = 641 pixels. One border is taken off, the bottom one, because the title bar's
// height already covers the top edge.
constexpr int kMaxContentHeight = kScreenHeight - kTaskbar - kTitleBar - kBorder;

// The offscreen platform with a screen of the clerk's size, so that the windows size themselves
// as they would there (a window without a size of its own takes at most 2/3 of the screen).
class SmallScreenEnvironment : public ::testing::Environment {
public:
    // The order matters: Qt picks its platform and reads the screen description while QApplication
    // is being constructed, so the file has to be complete and the environment variable set before
    // that.
    void SetUp() override
    {
        const QString config = folder.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "SMALL", "x": 0, "y": 0, "width": %1, "height": %2,
                                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(kScreenWidth)
                       .arg(kScreenHeight)
                       .toUtf8());
        // Closing flushes the buffered text to disk; the platform plugin opens the file by its
        // path and would otherwise find it empty or cut short.
        file.close();
        platform = "offscreen:configfile=" + config.toLocal8Bit();
        qputenv("QT_QPA_PLATFORM", platform);
        // QApplication keeps a reference to argc and the argv pointer for its whole life, so they
        // are static and outlive this function.
        static int argc = 1;
        static char name[] = "vatrix_window_size_tests";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application after the last test, while the environment and its folder still
    // exist, instead of leaving it to the end of the process.
    void TearDown() override { app.reset(); }

    QTemporaryDir folder;
    QByteArray platform;
    std::unique_ptr<QApplication> app;
};

// The initializer runs before main, which is how the environment gets registered without a main
// function here. GoogleTest takes ownership of the object, so nothing deletes it; the variable
// exists just to make the call happen.
[[maybe_unused]] const auto *const environment = ::testing::AddGlobalTestEnvironment(new SmallScreenEnvironment);

// Gives the position relative to the top-level window, not to the parent, so that a message about
// a deeply nested widget can be compared directly with the window's size. Class and object name go
// into one arg() call, which fills both places in a single pass, so a percent sign in a name is
// not taken for a place marker.
QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\" at %3,%4 size %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(w->mapTo(w->window(), QPoint()).x())
        .arg(w->mapTo(w->window(), QPoint()).y())
        .arg(w->width())
        .arg(w->height());
}

// Item views count as inputs too, so a table or list has to lie inside the window like a button or
// a line edit.
bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QAbstractItemView *>(w);
}

// Searches the nested layouts as well. For a spacer or a nested layout item->widget() is null, so
// the search goes on into item->layout() when there is one.
bool layoutHolds(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w)))
            return true;
    }
    return false;
}

// Widgets placed by hand keep the size their window gives them; a layout owes each its smallest size.
bool placedByLayout(const QWidget *w)
{
    // Widgets in a nested layout are still children of the widget that carries the outermost
    // layout, so searching down from the parent's layout finds them. A widget without a parent, or
    // whose parent has no layout, counts as placed by hand.
    return w->parentWidget() && w->parentWidget()->layout() && layoutHolds(w->parentWidget()->layout(), w);
}

// Shows the window as the program does and checks it against the small screen: its size with
// the frame, every input inside it and not squeezed below its smallest size, every text whole.
void expectFitsSmallScreen(QWidget *window, const char *name, bool spansScreenWidth = false)
{
    window->show();
    // A failed ASSERT leaves this helper but not the test that called it, so the windows after
    // this one are still measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
    // Lets posted layout requests and resizes take effect before anything is measured.
    QApplication::processEvents();
    const QSize size = window->size();
    std::cout << "[ size     ] " << name << ": " << size.width() << "x" << size.height() << " (minimum "
              << window->minimumSizeHint().width() << "x" << window->minimumSizeHint().height() << ")\n";

    // The main window is a band across the top of the screen; what matters is that it can be.
    const int width = spansScreenWidth ? window->minimumSizeHint().width() : size.width();
    EXPECT_LE(width, kMaxContentWidth) << name << " is too wide for the screen";
    EXPECT_LE(size.height(), kMaxContentHeight) << name << " is too tall for the screen above the taskbar";
    // Just the band is also checked for its place on the screen, frame included; the other windows
    // are judged by size against the constants above.
    if (spansScreenWidth)
        EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
            << name << " with its frame at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on a screen of "
            << window->screen()->availableGeometry().width() << "x" << window->screen()->availableGeometry().height();

    // The window's own rectangle starts at 0,0, the same origin that mapTo(window) uses below, so
    // the two can be compared directly.
    const QRect inside = window->rect();
    for (QWidget *child : window->findChildren<QWidget *>()) {
        // findChildren also returns dialogs that merely have this window as parent; their window()
        // is the dialog itself, so they are left out here, as are widgets hidden inside the
        // window.
        if (child->window() != window || !child->isVisibleTo(window))
            continue;
        // Inside an item view the cells' editors and the view's own parts are the view's business.
        bool inView = false;
        // The climb starts at the parent, so a view is not skipped for being a view; only what
        // sits inside one is. A table's viewport is passed over, while the table itself is still
        // checked.
        for (QWidget *p = child->parentWidget(); p && p != window; p = p->parentWidget())
            inView = inView || qobject_cast<QAbstractItemView *>(p);
        if (inView)
            continue;
        const QRect area(child->mapTo(window, QPoint()), child->size());
        if (isInput(child)) {
            EXPECT_TRUE(inside.contains(area)) << name << ": " << qPrintable(describe(child)) << " is outside the window";
            // Takes the larger of the hint and the set minimum in each direction. The width asked
            // for below is capped by the maximum width: with a hint of 80 and a maximum of 60, 60
            // is enough, because the widget was fixed at that width on purpose.
            const QSize smallest = child->minimumSizeHint().expandedTo(child->minimumSize());
            if (placedByLayout(child))
                EXPECT_GE(child->width(), std::min(smallest.width(), child->maximumWidth()))
                    << name << ": " << qPrintable(describe(child)) << " is squeezed";
        }
        // Labels are not inputs by isInput, so they get their own check of the bounds. Those
        // without text, such as pictures, are skipped because there is nothing to cut.
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->text().isEmpty()) {
            EXPECT_TRUE(inside.contains(area)) << name << ": " << qPrintable(describe(label)) << " is outside the window";
            // A wrapped text can take any width as long as the label is tall enough for the lines
            // that width gives; a text that does not wrap needs its full hinted width.
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << name << ": " << qPrintable(describe(label)) << " cuts its wrapped text \"" << qPrintable(label->text())
                    << "\"";
            else
                EXPECT_GE(label->width(), label->sizeHint().width())
                    << name << ": " << qPrintable(describe(label)) << " cuts its text \"" << qPrintable(label->text()) << "\"";
        }
    }
}

class WindowSizes : public ::testing::Test {
public:
    SessionFixture f;
    // Declared after f so that it is destroyed first, while the session it was built on still
    // exists.
    std::unique_ptr<TForm3> mainWindow;

    void SetUp() override
    {
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        mainWindow = std::make_unique<TForm3>(*f.session);
    }

    // An application of the work month with three members, rejected so that the editor also
    // shows the reason of the rejection; long texts where the editor takes them.
    qint64 seedApplication()
    {
        // The name has 62 characters; left(60) below drops the last two, so SUBSEMN and TITT each
        // get 60.
        const QString name = QStringLiteral("POPESCU-DUMITRESCU MARIA ALEXANDRA ELISABETA IOANA CONSTANTINA");
        // The ten question marks take the ten values in order: the work month's key serves as both
        // LUNACRT and LUNADEC, and the shortened name goes in twice. NRCRT is fixed at 1, the key
        // that the member rows refer to and that the function returns.
        f.store->db().exec(
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, DATACERE, NR_LUNI, SUBSEMN, CNP, TITT, "
                           "LOCALIT, ADRESA, STATUT, MOTIVR, NR_MEMBRI, TVENIT, TARIF, NRCAM, FURNT, ASOC) "
                           "VALUES (1,?,?,101,?,5,?,'2820601125847',?,?,?,'RESPINS',?,3,'1500','250',3,?,?)"),
            {f.session->workMonthKey(), f.session->workMonthKey(), QDate(2026, 11, 3), name.left(60), name.left(60),
             QStringLiteral("VALEA LUNGA DE SUS"), QStringLiteral("STR. MIHAIL KOGALNICEANU NR. 112 BL. C4 SC. B AP. 17"),
             QStringLiteral("VENITUL NET MEDIU LUNAR PE MEMBRU DE FAMILIE DEPASESTE LIMITA PREVAZUTA DE LEGE"),
             QStringLiteral("SOCIETATEA DE TERMOFICARE A MUNICIPIULUI SA"),
             QStringLiteral("ASOCIATIA DE PROPRIETARI NR. 12 BLOCURILE C1 C2 C3 C4")});
        // The members agree with the application's row: there are NR_MEMBRI = 3 of them and their
        // incomes 1000 + 500 + 0 make its TVENIT of 1500.
        const char *members[][4] = {{"POPESCU ION", "1800304125843", "1000", "beneficiar"},
                                    {"POPESCU-DUMITRESCU MARIA ALEXANDRA", "2820601125847", "500", "partener"},
                                    {"POPESCU DAN", "5150910125849", "0", "copil"}};
        // NROM runs from 1 to 3, and NRCRT = 1 ties each row to the application inserted above.
        for (int m = 0; m < 3; ++m)
            f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,1,?,?,?,?)"),
                               {m + 1, QString::fromLatin1(members[m][0]), QString::fromLatin1(members[m][1]),
                                QString::fromLatin1(members[m][2]), QString::fromLatin1(members[m][3])});
        return 1;
    }
};

}  // namespace

TEST_F(WindowSizes, MainWindowAndItsWindows)
{
    TForm1 startup;
    startup.setStatus(QStringLiteral("Verific baza de date ..."));
    expectFitsSmallScreen(&startup, "startup window");
    startup.hide();

    // Answers the request for rights with Administrator at once, so the click below goes through
    // without anybody filling in a login dialog.
    mainWindow->login = [](TForm3::Rights) { return TForm3::Administrator; };
    expectFitsSmallScreen(mainWindow.get(), "main window", true);
    // The button is found by its object name and clicked through the meta-object, which needs no
    // knowledge of its class. The window is measured a second time because a login can change what
    // it shows.
    QMetaObject::invokeMethod(mainWindow->findChild<QObject *>(QStringLiteral("MButAdm")), "click");
    expectFitsSmallScreen(mainWindow.get(), "main window after the login", true);

    // The dialogs live on the stack with mainWindow as parent. They are destroyed at the end of
    // the test, before the fixture's main window, so the parent never gets to delete them itself.
    TForm5 login(mainWindow.get());
    expectFitsSmallScreen(&login, "login dialog");
    TEditPassF password(mainWindow.get());
    expectFitsSmallScreen(&password, "password dialog");

    TForm4 administration(f.office, *f.settings, {f.program, f.data, f.data, false}, mainWindow.get());
    administration.LoadSettings();
    expectFitsSmallScreen(&administration, "administration window");

    TPerioadaF months(*f.session, mainWindow.get());
    months.prepare();
    expectFitsSmallScreen(&months, "working months window");
    // Declared after its parent months, so it is destroyed before it; the reverse order would have
    // the parent delete an object on the stack.
    TAdaugaF addMonth(&months);
    addMonth.prepare();
    expectFitsSmallScreen(&addMonth, "add month dialog");

    // Written before load(), so that the viewer is measured with entries to show and not as an
    // empty list.
    for (int i = 1; i <= 40; ++i)
        f.session->log().LogAction(QStringLiteral("Adaugare Cerere %1 - POPESCU-DUMITRESCU MARIA ALEXANDRA").arg(i));
    TLogView log(mainWindow.get());
    log.load(*f.store);
    expectFitsSmallScreen(&log, "log viewer");

    TForm21 backupWindow(*f.session, mainWindow.get());
    expectFitsSmallScreen(&backupWindow, "backup window");
}

TEST_F(WindowSizes, ApplicationsListAndTheDialogsOfItsButtons)
{
    // Seeded before open(), so that the work month has an application when the list is measured.
    seedApplication();
    TCereriF list(*f.session, mainWindow.get());
    list.open();
    expectFitsSmallScreen(&list, "applications list window");

    TNrDispozF numbering(&list);
    // Dialogs that take data from their caller are prepared first, so that they are measured with
    // the texts and values they would really show.
    numbering.prepare(*f.store, f.session->workMonthKey());
    expectFitsSmallScreen(&numbering, "numbering dialog");
    TNrCereriF applicationDate(&list);
    applicationDate.prepare(*f.store, f.session->workMonth());
    expectFitsSmallScreen(&applicationDate, "application date dialog");
    TAddLuna chooseMonth(&list);
    chooseMonth.prepare(QStringLiteral("Adauga cereri din alta luna"), f.data, f.session->workMonth());
    expectFitsSmallScreen(&chooseMonth, "choose month dialog");
    TFNrLuni monthCount(&list);
    expectFitsSmallScreen(&monthCount, "month count dialog");
    TTipStatF payments(&list);
    payments.prepare(*f.session, true);
    expectFitsSmallScreen(&payments, "payment statement dialog");
    TListDispF dispositions(&list);
    expectFitsSmallScreen(&dispositions, "dispositions range dialog");
    TAlegeNrDisp uniqueDisposition(&list);
    expectFitsSmallScreen(&uniqueDisposition, "unique disposition dialog");
    TAlegeCere referats(&list);
    expectFitsSmallScreen(&referats, "referats range dialog");
}

TEST_F(WindowSizes, ApplicationEditorNewAndLoaded)
{
    TCereriF list(*f.session, mainWindow.get());
    TAddCerereF editor(*f.session, &list);
    editor.beginNew();
    expectFitsSmallScreen(&editor, "application editor, new application");
    // However the groups are arranged, Tab and Enter go through the inputs in the form's order.
    const QStringList order{"CNPSol",  "SubSemn",  "Nr_Cere",  "NewNo",    "DataCereD", "LunaDec",     "AnulDec", "Nr_Luni",
                            "Localit", "Adresa",   "NrMembri", "VenitTotal", "StCiv",   "SitScol",     "SitProf", "NrCam",
                            "Asig",    "Copii14",  "Copii18",  "L416",     "ASF",       "TitT",        "CNPT",    "Furnizor",
                            "CodClient", "NrCont", "Asoc",     "Tarif",    "StatutD",   "CuModif",     "Membri",  "Actualizare",
                            "BitBtn3", "BitBtn4",  "BitBtn5",  "CuAjut",   "SupT",      "SupL",        "SupEB",   "SupGB",
                            "B11",     "B12"};
    QStringList chain;
    // If no widget has this name, the loop below does not run, the chain stays empty and the
    // comparison reports it.
    QWidget *first = editor.findChild<QWidget *>(QStringLiteral("CNPSol"));
    // The focus chain is a ring through all the widgets of the window, hidden and disabled ones
    // included. The walk starts at CNPSol and ends after 42 names, the length of the expected
    // list, or once round the ring.
    for (QWidget *w = first; w && chain.size() < order.size(); w = w->nextInFocusChain()) {
        // Keeps what Tab can really stop at: visible, enabled and accepting focus by Tab. A widget
        // with a focus proxy hands the focus on and would stand beside the one that receives it;
        // names starting with qt_ belong to Qt's internal parts, and a widget without a name
        // cannot be compared.
        if (w->window() == &editor && w->isVisibleTo(&editor) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy() && !w->objectName().startsWith(QLatin1String("qt_")) && !w->objectName().isEmpty())
            chain << w->objectName();
        // Checked after w has been handled, so the last widget of the ring still counts and a
        // chain with too few names cannot loop for ever.
        if (w->nextInFocusChain() == first)
            break;
    }
    EXPECT_EQ(chain, order);
    // Ends the new application before the same editor is opened again on an existing one.
    editor.finish();
    editor.hide();

    // Loaded for modification, rejected: the reason's row shows too.
    const qint64 key = seedApplication();
    ASSERT_TRUE(editor.beginExisting(QString::number(key)));
    expectFitsSmallScreen(&editor, "application editor, loaded");
    // The list of reasons has to be visible here, otherwise the measurement above would have
    // missed the row that makes the loaded form taller.
    EXPECT_TRUE(editor.findChild<QComboBox *>(QStringLiteral("MotivC"))->isVisibleTo(&editor));

    editor.memberDialog().prepare(QStringLiteral("Modificare membru"), QStringLiteral("2"));
    expectFitsSmallScreen(&editor.memberDialog(), "member dialog");
    editor.memberDialog().hide();
    // One dialog object serves both kinds, so it is prepared afresh for each and hidden in
    // between.
    for (QChar kind : {u'E', u'G'}) {
        editor.supplementDialog().Prepare(kind);
        editor.supplementDialog().prepareExecute(QStringLiteral("Supliment"));
        expectFitsSmallScreen(&editor.supplementDialog(), kind == u'E' ? "supplement dialog, electricity" : "supplement dialog, gas");
        editor.supplementDialog().hide();
    }
    editor.finish();
}

TEST_F(WindowSizes, MessageProgressAndBalloon)
{
    dialogs::TErori message(mainWindow.get());
    message.prepare(QStringLiteral("Stergere luna"), QStringLiteral("Doriti sa sterg luna 11.2026\rcu toate cererile aferente?"),
                    dialogs::Da | dialogs::Nu, dialogs::Warning);
    expectFitsSmallScreen(&message, "message dialog");

    // Begin takes the active window as its owner, so the main window is put on the screen first.
    mainWindow->show();
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Recalculez cererile..."));
    progress.setMaximum(10);
    progress.Begin();
    expectFitsSmallScreen(&progress, "progress window");
    // Gives the blocked owner back before the balloon is shown over the same main window.
    progress.End();

    dialogs::ProblemBalloon &balloon = dialogs::ProblemBalloon::instance();
    balloon.showAt(QStringLiteral("Completati numele si prenumele solicitantului !"), mainWindow.get());
    expectFitsSmallScreen(&balloon, "warning balloon");
    // The balloon is shared and outlives the test, so it must not stay up pointing at a main
    // window that is about to be destroyed.
    balloon.hide();
}
