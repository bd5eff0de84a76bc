#include "ui/main_window.h"

#include "core/dialogs/folder_picker.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/not_available.h"
#include "core/dialogs/progress_window.h"
#include "core/platform/file_association.h"
#include "core/session.h"
#include "reports/control_lists/control_lists.h"
#include "reports/ajpis/ajpis_report.h"
#include "reports/ajpis/ajpis_window.h"
#include "reports/document_opening.h"
#include "reports/output_record.h"
#include "reports/report_folder.h"
#include "reports/control_lists/control_list_reports.h"
#include "reports/report_list.h"
#include "months/pay_month_dialog.h"
#include "reports/f2201/f2201_export.h"
#include "reports/anpis/anpis_export.h"
#include "reports/suppliers/eon_dialog.h"
#include "reports/suppliers/eon_report.h"
#include "reports/treasury/treasury_dialog.h"
#include "months/period_window.h"
#include "ui/legislation.h"
#include "ui/log_view.h"
#include "ui/month_status_window.h"
#include "ui_main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>

namespace vatrix {

// Returns the first problem found, the office identity before the month, so only one is told even
// when both are missing. A month made of blanks counts as not chosen.
QString reportSettingsProblem(const Session &session)
{
    if (const QString problem = const_cast<Session &>(session).office().identityProblem(); !problem.isEmpty())
        return problem;
    if (session.workMonth().trimmed().isEmpty())
        return QStringLiteral("\rAlegeti mai intai luna de la butonul Perioada!");
    return QString();
}

bool CheckReportSettings(Session &session)
{
    const QString problem = reportSettingsProblem(session);
    if (problem.isEmpty())
        return true;
    dialogs::Mesaj(QStringLiteral("Raport AJPIS"), problem, dialogs::OK, dialogs::Error);
    return false;
}

TForm3::TForm3(Session &session, QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm3>()), session_(session)
{
    ui->setupUi(this);
    // A default that control lists and legislation documents both go through. It is assigned here,
    // so a replacement has to be set after construction.
    openDocument = [](const QString &path) { return platform::openWithDesktop(path); };
    // Replaces the whole set of flags, which leaves the window without a maximize button;
    // showEvent gives it its width instead.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    struct ButtonLook {
        QToolButton *button;
        QStyle::StandardPixmap picture;
    };
    const ButtonLook looks[] = {
        {ui->MBut1, QStyle::SP_FileDialogDetailedView}, {ui->MBut2, QStyle::SP_FileDialogContentsView},
        {ui->MBut3, QStyle::SP_FileIcon},               {ui->MBut4, QStyle::SP_DirIcon},
        {ui->MButAdm, QStyle::SP_MessageBoxWarning},    {ui->ExitB, QStyle::SP_DialogCancelButton},
    };
    for (const ButtonLook &look : looks) {
        look.button->setFixedSize(80, 76);
        look.button->setIcon(style()->standardIcon(look.picture));
        look.button->setIconSize(QSize(32, 32));
        look.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        look.button->setCursor(Qt::PointingHandCursor);
        look.button->setAutoRaise(false);
    }
    ui->MBut3->setText(QStringLiteral("Liste /\nFormulare"));

    auto *escapePanel = new QLabel(QStringLiteral("ESC - Iesire din program"));
    escapePanel->setFixedWidth(escapePanel->sizeHint().width() + 12);
    modePanel_ = new QLabel;
    ui->StatusBar1->addWidget(escapePanel);
    ui->StatusBar1->addWidget(modePanel_, 1);

    // The menu pointers have no initial value, so the menus must exist before a click can reach
    // the popup handlers below.
    buildMenus();
    connect(ui->MBut1, &QToolButton::clicked, this, &TForm3::MBut1Click);
    connect(ui->MBut2, &QToolButton::clicked, this, &TForm3::MBut2Click);
    connect(ui->MBut3, &QToolButton::clicked, this,
            [this] { reportsMenu_->popup(ui->MBut3->mapToGlobal(QPoint(0, ui->MBut3->height()))); });
    connect(ui->MBut4, &QToolButton::clicked, this,
            [this] { utilitiesMenu_->popup(ui->MBut4->mapToGlobal(QPoint(0, ui->MBut4->height()))); });
    connect(ui->MButAdm, &QToolButton::clicked, this, &TForm3::MButAdmClick);
    connect(ui->ExitB, &QToolButton::clicked, this, &QWidget::close);

    // The window sees these keys before its controls; F1 and F2 work while the buttons are hidden.
    auto shortcut = [this](QKeySequence key, auto handler) {
        auto *s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    shortcut(QKeySequence(Qt::Key_F12), [this] { close(); });
    shortcut(QKeySequence(Qt::Key_F1), [this] { MBut1Click(); });
    shortcut(QKeySequence(Qt::Key_F2), [this] { MBut2Click(); });

    // The signal brings only later changes, so the month already chosen is written once by hand.
    ui->LunaLucru->setText(session_.workMonth());
    connect(&session_, &Session::workMonthChanged, ui->LunaLucru, &QLabel::setText);
    setRights(NotLoggedIn);
}

TForm3::~TForm3() = default;

void TForm3::buildMenus()
{
    reportsMenu_ = new QMenu(this);
    auto notYet = [this](const QString &caption) {
        reportsMenu_->addAction(caption, this, [caption] { NotAvailable(caption); });
    };
    // The reports of the list, in its order; the entries of the reports still to come stand in
    // their places until those reports join the list.
    for (const Report *report : reportList()) {
        if (report->name() == QLatin1String(kAnpisReport)) {
            reportsMenu_->addAction(report->menuCaption(), this, [this, report] { openReport(*report); });
            QMenu *suppliers = reportsMenu_->addMenu(QStringLiteral("Raport Furnizori"));
            suppliers->addAction(QStringLiteral("Format AJPIS"), this, [] { NotAvailable(QStringLiteral("Raport Furnizori")); });
            suppliers->addAction(eonReport().menuCaption(), this, [this] { openReport(eonReport()); });
            reportsMenu_->addAction(treasuryReport().menuCaption(), this, [this] { openReport(treasuryReport()); });
            continue;
        }
        if (report == &eonReport() || report == &treasuryReport())
            continue;  // in their places above
        reportsMenu_->addAction(report->menuCaption(), this, [this, report] { openReport(*report); });
    }
    reportsMenu_->addAction(QStringLiteral("-------- LEGISLATIE -------------"))->setEnabled(false);
    const std::pair<const char *, const char *> laws[] = {
        {"Legea 226 / 2021", "L226"}, {"H.G.1073/2021 - Norme", "HG1073"}, {"Anexa 26 - Cerere", "CererePDF"}};
    for (const auto &[caption, resource] : laws) {
        const QString title = QString::fromLatin1(caption), name = QString::fromLatin1(resource);
        reportsMenu_->addAction(title, this, [this, title, name] { ShowPDF(title, name); });
    }

    utilitiesMenu_ = new QMenu(this);
    utilitiesMenu_->addAction(QStringLiteral("Salvare / Incarcare baza de date"), this, &TForm3::SaveBClick);
    utilitiesMenu_->addAction(QStringLiteral("Condica de sugestii"), this,
                              [] { NotAvailable(QStringLiteral("Condica de sugestii")); });
    utilitiesMenu_->addAction(QStringLiteral("Situatia lunii"), this, [this] {
        TMonthStatusF window(session_, [this](const QString &action) { monthStatusAction(action); }, this);
        window.load();
        window.exec();
    });
    utilitiesMenu_->addAction(QStringLiteral("Istoricul modificarii datelor"), this, [this] {
        TLogView view(this);
        view.Execute(session_.store());
    });
}

void TForm3::monthStatusAction(const QString &action)
{
    if (const Report *report = findReport(action))
        openReport(*report);
    else if (action == QLatin1String("salvare"))
        SaveBClick();
    else  // numbering, dispositions and the payment statement are made from the applications list
        MBut2Click();
}

void TForm3::openReport(const Report &report)
{
    // the reports that ask more than the month: a folder, a question, the payment month
    static const QHash<QString, void (TForm3::*)()> dialogs{
        {QLatin1String(kAnpisReport), &TForm3::ExportDateANPISXML1Click},
        {QLatin1String(kF2201Report), &TForm3::FormularulF2201ANAFXML1Click},
        {QLatin1String(kRiskControlReport), &TForm3::Controlbazatpeprofilulderisc1Click},
    };
    if (report.name() == QLatin1String(kAjpisReport)) {  // the interval, the folder, a report folder opened
        if (CheckReportSettings(session_))
            runAjpisReportWindow(this, session_, openDocument);
        return;
    }
    if (report.name() == QLatin1String(kTreasuryReport) || report.name() == QLatin1String(kEonReport)) {
        if (CheckReportSettings(session_))
            (report.name() == QLatin1String(kEonReport) ? TSelEON::run : TRTrez::run)(this, session_, openDocument);
        return;
    }
    if (const auto own = dialogs.find(report.name()); own != dialogs.end())
        (this->*own.value())();
    else
        openWorkFileReport(report, {});
}

void TForm3::openWorkFileReport(const Report &report, const QHash<QString, QString> &options)
{
    ReportRequest request;
    request.session = &session_;
    request.month = session_.workMonth();
    request.options = options;
    ReportOutcome outcome;
    report.build(request, &outcome);
    if (!outcome.ok()) {
        dialogs::Mesaj(outcome.title, outcome.error, dialogs::OK, dialogs::Error);
        return;
    }
    const QString title = report.menuCaption();
    const QString place = keepAndOpen(session_.folders(),
                                      {title, outcome.workFile, session_.workMonthKey(), report.keptKind(), title}, openDocument);
    // recorded with the kept copy, the place the office finds it again
    if (const QString unrecorded = recordOutput(session_.log(), session_.store().db(), report.name(), request.month, place);
        !unrecorded.isEmpty())
        dialogs::Mesaj(outcome.title, unrecorded, dialogs::OK, dialogs::Error);
}

void TForm3::Controlbazatpeprofilulderisc1Click()
{
    if (const QString problem = riskControlProblem(session_.office()); !problem.isEmpty()) {
        dialogs::Mesaj(QStringLiteral("Verificare date"), problem, dialogs::OK, dialogs::Error);
        return;
    }
    TSelLuna chooser(this);
    if (!chooser.Execute(true, session_.workMonthKey()))
        return;
    openWorkFileReport(*findReport(QLatin1String(kRiskControlReport)),
                       {{QLatin1String(kPayMonthOption), chooser.MonthNumber()},
                        {QLatin1String(kPayYearOption), QString::number(chooser.yearText().trimmed().toInt())}});
}

void TForm3::FormularulF2201ANAFXML1Click()
{
    if (!CheckReportSettings(session_))
        return;
    const QList<F2201Person> people = f2201People(session_.store().db(), session_.workMonthKey());
    if (people.isEmpty()) {
        dialogs::Mesaj(QStringLiteral("F 2201"), QStringLiteral("\rNu aveti nicio persoana pe luna curenta!"), dialogs::OK,
                       dialogs::Error);
        return;
    }
    QString folder;
    if (!dialogs::BrowseForFolder(QStringLiteral("Alegeti directorul unde punem Raportul"), folder))
        return;
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Generez XML-ul..."));
    progress.setMaximum(int(people.size() / 10));
    progress.Begin();
    F2201Options options;
    options.folder = folder;
    options.fiscalCode = session_.office().fiscalCode;
    options.progress = [&progress](qsizetype, qsizetype) { progress.Step(); };
    F2201Outcome outcome;
    try {
        outcome = writeF2201(people, options);
    } catch (...) {
        progress.End();
        throw;
    }
    progress.End();
    if (!outcome.ok) {
        dialogs::Mesaj(QStringLiteral("ANAF F2201"), u'\r' + outcome.error, dialogs::OK, dialogs::Error);
        return;
    }
    if (const QString unrecorded = recordOutput(session_.log(), session_.store().db(), QLatin1String(kF2201Report),
                                                session_.workMonth(), folder);
        !unrecorded.isEmpty()) {
        dialogs::Mesaj(QStringLiteral("ANAF F2201"), unrecorded, dialogs::OK, dialogs::Error);
        return;
    }
    dialogs::Mesaj(QStringLiteral("ANAF F2201"), QStringLiteral("\rXML a fost creat!\rIncarcati-l in DuckIntegrator!"),
                   dialogs::OK, dialogs::Information);
}

void TForm3::ExportDateANPISXML1Click()
{
    if (!CheckReportSettings(session_))
        return;
    QString folder = anpisFolder_;
    if (!dialogs::BrowseForFolder(QStringLiteral("Alegeti directorul unde punem XML-ul"), folder))
        return;
    anpisFolder_ = folder;
    const ReportFile xml{folder, anpisFileName(session_.office().fiscalCode)};
    const QString question = replacementQuestion(xml);
    if (!question.isEmpty()
        && dialogs::Mesaj(QStringLiteral("Extragere date ANPIS-XML"), question, dialogs::Da | dialogs::Nu, dialogs::Warning)
               != dialogs::ResultYes)
        return;
    dialogs::TContor &progress = dialogs::TContor::instance();
    const auto hideProgress = qScopeGuard([&progress] { progress.End(); });
    QString error;
    const AnpisOutcome outcome = exportAnpis(
        session_, session_.workMonth(), folder, &error,
        [&progress](int count) {
            progress.setDescr(QStringLiteral("Generez XML-ul..."));
            progress.setMaximum(count);
            progress.Begin();
        },
        [&progress] { progress.Step(); });
    progress.End();  // before the message, which must not sit under the progress window
    switch (outcome) {
    case AnpisOutcome::NoApplications:
        dialogs::Mesaj(QStringLiteral("Export ANPIS"), QStringLiteral("\rNu aveti nicio cerere aprobata!"), dialogs::OK,
                       dialogs::Error);
        break;
    case AnpisOutcome::Failed:
        dialogs::Mesaj(QStringLiteral("Export Date ANPIS"), u'\r' + error, dialogs::OK, dialogs::Error);
        break;
    case AnpisOutcome::Written:
        if (const QString unrecorded = recordOutput(session_.log(), session_.store().db(), QLatin1String(kAnpisReport),
                                                    session_.workMonth(), QDir(folder).filePath(xml.name));
            !unrecorded.isEmpty()) {
            dialogs::Mesaj(QStringLiteral("Export Date ANPIS"), unrecorded, dialogs::OK, dialogs::Error);
            break;
        }
        dialogs::Mesaj(QStringLiteral("Export Date ANPIS"),
                       QStringLiteral("\rXML-ul a fost creat: ") + xml.name + QStringLiteral("\rTrimiteti-l la ANPIS!"),
                       dialogs::OK, dialogs::Information);
        break;
    }
}

void TForm3::ShowPDF(const QString &title, const QString &resource)
{
    ShowLegislation(title, resource, session_.folders(), session_.workMonthKey(), openDocument);
}

void TForm3::setStatusText(const QString &text)
{
    modePanel_->setText(text);
}

// Uses isHidden, not isVisible: a button counts as visible even while the window itself is not on
// screen, so the answer depends on what was hidden explicitly and not on whether the window is
// showing. MBut1 stands for the whole group.
bool TForm3::workingButtonsVisible() const
{
    return !ui->MBut1->isHidden();
}

// Changes the level and the buttons together so they cannot disagree. User and Administrator see
// the same working buttons; only the picture on the administration button tells them apart.
void TForm3::setRights(Rights rights)
{
    rights_ = rights;
    const bool working = rights != NotLoggedIn;
    for (QToolButton *b : {ui->MBut1, ui->MBut2, ui->MBut3, ui->MBut4})
        b->setVisible(working);
    ui->MButAdm->setIcon(style()->standardIcon(rights == Administrator ? QStyle::SP_DialogApplyButton
                                                                        : QStyle::SP_MessageBoxWarning));
}

void TForm3::MBut1Click()
{
    TPerioadaF window(session_, this);
    window.Execute();
}

void TForm3::MBut2Click()
{
    if (!CheckReportSettings(session_))
        return;
    if (openApplications)
        openApplications();
    else
        NotAvailable(QStringLiteral("Cereri"));
}

// The click that grants administrator rights does not open the administration; the next click
// does. The larger level wins, so a login that returns 0 to a user at level 1 leaves 1.
void TForm3::MButAdmClick()
{
    if (rights_ == Administrator) {
        if (openAdministration)
            openAdministration();
        return;
    }
    if (login)
        setRights(std::max(rights_, login(rights_)));
}

void TForm3::SaveBClick()
{
    if (!openBackupWindow) {
        NotAvailable(QStringLiteral("Salvare / Incarcare baza de date"));
        return;
    }
    // True means the data was replaced, so the run ends instead of going on with the session as it
    // was loaded.
    if (openBackupWindow()) {
        ui->MBut1->hide();  // the close sequence then asks nothing
        closeWithoutQuestions();
    }
}

// Both flags must be set before close(), which calls closeEvent directly. With closing_ already
// true, closeEvent skips its questions and its file removal, and Run returns false.
void TForm3::closeWithoutQuestions()
{
    closing_ = true;
    saveDecided_ = false;
    close();
}

void TForm3::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (QScreen *screen = this->screen()) {
        // The screen's width with the frame counted in: placing the inside at the screen's
        // corner would push the title bar and the borders off the screen.
        const QRect area = screen->availableGeometry();
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        // With a 1920 wide area at 0,0 and a frame of 8 left, 8 right and 31 on top, the inside
        // goes to 8,31 and is 1904 wide. The height is kept. Without a native window the margins
        // count as 0.
        setGeometry(area.x() + frame.left(), area.y() + frame.top(), area.width() - frame.left() - frame.right(),
                    height());
    }
    // Clears a maximized or minimized state, which would override the geometry just set.
    setWindowState(Qt::WindowNoState);
}

// Asks at most two questions, and the first yes settles it. A no to saving in backup mode can
// still lead to the automatic copy, unless the session is in network mode or the folder is "-".
// While the working buttons are hidden neither question appears.
bool TForm3::decideSave()
{
    const bool working = workingButtonsVisible();
    if (session_.backupMode() && working
        && dialogs::Mesaj(QStringLiteral("Salvare modificari"), QStringLiteral("\rDoriti sa salvati modificarile ?"),
                          dialogs::Da | dialogs::Nu, dialogs::Confirmation) == dialogs::ResultYes)
        return true;
    // An unset callback counts as switched off, the same as a folder of "-".
    const QString backupFolder = automaticBackupFolder ? automaticBackupFolder() : QStringLiteral("-");
    if (working && !session_.networkMode() && backupFolder.trimmed() != QStringLiteral("-")
        && dialogs::Mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("\rDoriti sa facem o copie la datele de azi?"),
                          dialogs::Da | dialogs::Nu, dialogs::Confirmation) == dialogs::ResultYes)
        return true;
    return false;
}

void TForm3::closeEvent(QCloseEvent *event)
{
    if (!closing_) {
        // Set before the questions, because a message box handles events while it waits and
        // another close request must not ask them again. It is never reset, so a window object
        // serves one run.
        closing_ = true;
        saveDecided_ = decideSave();
        const QString program = session_.folders().program;
        // Removing a file that does not exist merely returns false, so documents that were never
        // opened need no check.
        QFile::remove(program + QStringLiteral("/Manual.pdf"));
        for (int n = 1; n <= 7; ++n)
            QFile::remove(program + QStringLiteral("/Pop%1.pdf").arg(n));
    }
    // Accepted in every case: the questions decide about saving and cannot keep the window open.
    event->accept();
}

// Waits until the window is both closed and out of sight. closing_ alone would end the wait while
// the questions are still on screen, and invisibility alone would end it if the window were merely
// hidden. WaitForMoreEvents lets the loop sleep between events.
bool TForm3::Run()
{
    session_.log().LogAction(QStringLiteral("Pornire program"));
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The object has to survive its own close, because the loop condition, the log and
    // saveDecided_ are read afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    show();
    // the window is modal for the whole run: wait until it is closed
    while (isVisible() || !closing_)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    session_.log().LogAction(QStringLiteral("Inchidere Program."));
    return saveDecided_;
}

}  // namespace vatrix
