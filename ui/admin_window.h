#pragma once
// The administration window (TForm4, "Administrare program"): the office's identity, the
// administrator password, the aid limits and supplements, the average consumptions, the server
// and automatic-backup folders, and the editing and resetting of the document templates.
// Identity, limits and consumptions live in the OfficeSettings object the window is given; the
// window only edits them and saves them through it.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class TForm4;
}

namespace vatrix {

class Settings;
struct OfficeSettings;

/// The folders and mode the window needs for its path buttons and templates.
struct AdminFolders {
    QString programFolder;    ///< receives the icon when the embedded files are written again
    QString dataFolder;       ///< holds the templates; the server folder in network mode
    QString localDataFolder;  ///< the folder of local work
    bool networkMode = false;
};

/// The first automatic-backup folder offered while none is set: "Salvari_Date" in the user's
/// documents folder (the home folder when there is none).
QString defaultAutomaticBackupFolder();

class TForm4 : public QDialog
{
    Q_OBJECT

public:
    TForm4(OfficeSettings &office, Settings &settings, AdminFolders folders, QWidget *parent = nullptr);
    ~TForm4() override;

    /// Reloads `office` from the settings and fills every input from it; gives the
    /// automatic-backup folder its first value when it has none yet.
    void LoadSettings();
    /// Writes the inputs into `office` and saves it. Throws std::runtime_error when Vatrix.set
    /// cannot be written; `office` then keeps its previous values.
    void SaveSettings();

    /// Shows the window modally, then reloads the settings so that edits not saved are
    /// dropped. Returns quitRequested().
    bool Execute();
    /// True once the server folder was changed or dropped: the program must end now and take
    /// the change at its next start.
    bool quitRequested() const { return m_quitRequested; }

    /// One editable template of the "Modifica modele de listare" menu.
    struct TemplateItem;

    /// The automatic-backup folder as shown ("-" when switched off).
    QString automaticBackupFolder() const;
    /// The server folder as shown ("-" for local work).
    QString serverFolder() const;

    /// What "&Recalculeaza cererile" runs after the settings are saved; the button stays
    /// disabled until one is set.
    void setRecalculation(std::function<void()> recalculate);

    /// Chooses a folder: (title, folder in/out) -> confirmed. BrowseForFolder unless replaced.
    using FolderChooser = std::function<bool(const QString &title, QString &folder)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    /// Opens a template with its program. The desktop's program unless replaced.
    using FileOpener = std::function<bool(const QString &path)>;
    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTemplateMenu();
    void fillInputs();
    void countyChanged();
    void memorizeAndClose();
    void changePassword();
    /// Stores the password typed twice; false (and said) when the two differ or the write failed.
    bool storeNewPassword();
    void changeServerFolder();
    void dropServerFolder();
    void endProgram(const QString &title, const QString &text);
    void changeBackupFolder();
    void dropBackupFolder();
    void editTemplate(const TemplateItem &item);
    void resetTemplate(const TemplateItem &item);
    void recalculate();
    /// Runs `work`; shows the error it throws (a settings file that cannot be written) and
    /// returns false then, so that the window never goes on as if it had succeeded.
    bool runOrReport(const std::function<void()> &work);
    bool rejectInput(const QString &problem, QWidget *input);
    QString cleanInput(QLineEdit *input);

    std::unique_ptr<Ui::TForm4> ui;
    OfficeSettings &m_office;
    Settings &m_settings;
    AdminFolders m_folders;
    std::function<void()> m_recalculate;
    FolderChooser m_chooseFolder;
    FileOpener m_openFile;
    bool m_loading = false;
    QString m_filledCountyCode;  // the county code the window filled in, while the user keeps it
    bool m_quitRequested = false;
};

}  // namespace vatrix
