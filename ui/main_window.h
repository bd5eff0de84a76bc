#pragma once
// The main window: a black strip across the top of the screen from which every function is
// reached. It shows the work month and the working mode, hides the working buttons until the
// user has passed the login, and asks at closing whether to save (backup mode) or to make the
// day's automatic backup.

#include "core/dialogs/not_available.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;
namespace vatrix {
class Report;
}
class QMenu;
class QToolButton;

namespace Ui {
class TForm3;
}

namespace vatrix {

class Session;

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
    enum Rights { NotLoggedIn = 0, User = 1, Administrator = 2 };

    explicit TForm3(Session &session, QWidget *parent = nullptr);
    ~TForm3() override;

    /// Logs the start, shows the window until it closes, logs the exit. True when the close
    /// sequence decided to make the automatic backup (or to save the opened archive).
    bool Run();

    void setStatusText(const QString &text);
    /// Ends the run at once, without the closing questions (a new server folder, a restore).
    void closeWithoutQuestions();
    Rights rights() const { return rights_; }
    bool saveDecided() const { return saveDecided_; }
    bool workingButtonsVisible() const;
    QMenu *reportsMenu() const { return reportsMenu_; }
    QMenu *utilitiesMenu() const { return utilitiesMenu_; }

    /// Commands of other windows, set by the start-up once they exist.
    std::function<void()> openAdministration;       // the administration window
    std::function<void()> openApplications;         // the applications list of the work month
    std::function<Rights(Rights current)> login;    // asks for the password, returns the new rights
    std::function<bool()> openBackupWindow;         // true when a restore replaced the data
    /// The automatic-backup folder as the administration shows it ("-" when switched off).
    std::function<QString()> automaticBackupFolder;
    /// Opens a document or folder with the desktop's program (tests replace it).
    std::function<bool(const QString &path)> openDocument;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void MBut1Click();
    void MBut2Click();
    void MButAdmClick();
    void SaveBClick();
    /// A report of the "Liste / Formulare" menu: through the window's own dialog when it has one,
    /// else made for the work month and opened.
    void openReport(const vatrix::Report &report);
    /// What a line of "Situatia lunii" does: the report, the backup, or the applications list.
    void monthStatusAction(const QString &action);
    /// Makes a report of one work file for the work month and opens it; a failure is told.
    void openWorkFileReport(const vatrix::Report &report, const QHash<QString, QString> &options);
    /// The payment month of the risk-based control list, from the month chooser.
    void Controlbazatpeprofilulderisc1Click();
    /// Form F 2201 of the work month for ANAF, in a folder the user chooses.
    void FormularulF2201ANAFXML1Click();
    /// "Export Date ANPIS - XML": the work month's XML for ANPIS, in a folder the user chooses.
    void ExportDateANPISXML1Click();
    /// Opens a legislation document (see ui/legislation.h).
    void ShowPDF(const QString &title, const QString &resource);
    void setRights(Rights rights);
    void buildMenus();
    bool decideSave();

    std::unique_ptr<Ui::TForm3> ui;
    Session &session_;
    QLabel *modePanel_;
    QMenu *reportsMenu_;
    QMenu *utilitiesMenu_;
    Rights rights_ = NotLoggedIn;
    bool saveDecided_ = false;
    bool closing_ = false;
    QString anpisFolder_;  // the folder last chosen for the ANPIS XML, offered again
};

/// The office identity and the work month that lists and reports need. Shows what is missing
/// (title "Raport AJPIS") and answers false.
bool CheckReportSettings(Session &session);
/// The message CheckReportSettings would show, empty when all is present.
QString reportSettingsProblem(const Session &session);

}  // namespace vatrix
