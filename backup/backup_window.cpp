#include "backup/backup_window.h"

#include "backup/automatic_backup.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/file_utils.h"
#include "core/session.h"
#include "ui_backup_window.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>

namespace vatrix {
namespace {

const QString kFilter = QStringLiteral("Salvare Vatrix (*.VRX *.vrx)");

void showResult(const backup::BackupResult &r, int kind)
{
    dialogs::Mesaj(r.title, r.text(), dialogs::OK, kind);
}

}  // namespace

TForm21::TForm21(Session &session, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm21>()), session_(session)
{
    ui->setupUi(this);
    ui->Band->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    chooseSaveTarget = [this] {
        QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Unde salvam datele ?"), QString(), kFilter);
        // The name copie becomes copie.VRX, while copie.zip or copie.1 keeps its ending, since the
        // test is only for a missing suffix.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".VRX");
        return file;
    };
    chooseArchiveToLoad = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Indicati o salvare Vatrix"), QString(), kFilter);
    };
    connect(ui->SaveB, &QPushButton::clicked, this, &TForm21::SaveBClick);
    connect(ui->LoadB, &QPushButton::clicked, this, &TForm21::LoadBClick);
    connect(ui->RemoteB, &QPushButton::clicked, this, [] {
        dialogs::Mesaj(QStringLiteral("Copie la Distanta"), QStringLiteral("\rFunctia nu este disponibila in aceasta versiune."),
                       dialogs::OK, dialogs::Information);
    });
}

// Defined here because unique_ptr needs the complete Ui::TForm21 to delete it, and the header only
// declares that class.
TForm21::~TForm21() = default;

bool TForm21::Execute()
{
    // Cleared at each showing, so an earlier restore does not make a later cancelled one return
    // true.
    restored_ = false;
    ui->LoadB->setEnabled(!session_.backupMode());
    exec();
    return restored_;
}

void TForm21::SaveBClick()
{
    const QString target = chooseSaveTarget ? chooseSaveTarget() : QString();
    if (target.isEmpty())
        return;
    if (backup::isDataFolderForBackup(QFileInfo(target).absolutePath(), session_.folders().data,
                                      session_.folders().localData)) {
        dialogs::Mesaj(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"), dialogs::OK, dialogs::Error);
        return;
    }
    // Asked here as well as by the file dialog, because adding .VRX above can turn a new name into
    // that of an existing file.
    if (QFileInfo::exists(target)
        && dialogs::Mesaj(QStringLiteral("Atentionare"), QStringLiteral("\rVreti sa inlocuiti salvarea ") + target + u'?',
                          dialogs::Da | dialogs::Nu, dialogs::Warning) != dialogs::ResultYes)
        return;
    hide();
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Pregatesc datele..."));
    progress.Begin();
    const backup::BackupResult result = backup::saveDataFolderTo(
        {session_.folders().data, session_.folders().temporary}, target,
        [&](const QString &phase) { progress.setDescr(phase); },
        [&](qint64 position, qint64 maximum) {
            progress.setMaximum(int(maximum));
            // The progress window moves by steps, so it steps until it has caught up with the
            // reported position; a report that is not ahead of it adds no step.
            while (progress.position() < position)
                progress.Step();
        });
    progress.End();
    close();
    if (!result.ok) {
        showResult(result, dialogs::Error);
        return;
    }
    dialogs::Mesaj(QStringLiteral("Informatie"), QStringLiteral("\rSalvare incheiata cu succes !"), dialogs::OK,
                   dialogs::Information);
}

void TForm21::LoadBClick()
{
    if (dialogs::Mesaj(QStringLiteral("Incarcare date"),
                       QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente si sunt "
                                      "inlocuite cu cele din salvare!\rContinuam operatiunea?"),
                       dialogs::Da | dialogs::Nu, dialogs::Warning) != dialogs::ResultYes)
        return;
    const QString archive = chooseArchiveToLoad ? chooseArchiveToLoad() : QString();
    if (archive.isEmpty())
        return;
    // Up to here a refusal or a cancel returns with the window still open; after hide() every way
    // out must call close().
    hide();
    const QString unpack = FreshTempFolder(session_.folders().temporary, QStringLiteral("GMT"));
    if (unpack.isEmpty()) {
        dialogs::Mesaj(QStringLiteral("Incarcare date"), QStringLiteral("\rNu pot scrie pe harddisk!"), dialogs::OK, dialogs::Error);
        close();
        return;
    }
    QDir().rmdir(unpack);  // the restore wants a missing or empty folder and makes it itself
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Desfac baza de date..."));
    progress.Begin();
    // On success the old files are left in DataBAK under the program folder, whose previous files
    // restoreArchive deletes first.
    const backup::BackupResult result =
        backup::restoreArchive(archive, session_.folders().data, unpack, session_.folders().program + QStringLiteral("/DataBAK"));
    progress.End();
    DeleteFolder(unpack);
    close();
    showResult(result, result.ok ? dialogs::Information : dialogs::Error);
    // Set after close(), yet Execute() still sees it: the clicked slot runs inside exec()'s event
    // loop, which cannot return before the slot does.
    restored_ = result.ok;
}

}  // namespace vatrix
