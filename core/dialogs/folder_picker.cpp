/*
 * Runs Qt's folder dialog modally and passes the choice back through the caller's string.
 */
#include "core/dialogs/folder_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vatrix::dialogs {

bool BrowseForFolder(const QString &title, QString &folder)
{
    // Cleared even if the user then cancels, so the caller never keeps a path that is not a
    // directory.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder.clear();
    QFileDialog dialog(QApplication::activeWindow(), title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    // Accepting is not enough: the choice must be an existing directory.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir())
        return false;
    folder = QDir::cleanPath(chosen.first());
    return true;
}

}  // namespace vatrix::dialogs
