#pragma once
// BrowseForFolder: the folder picker shared by the windows that ask for a folder.

#include <QString>

namespace vatrix::dialogs {

/// Lets the user choose a file-system folder, with `title` as the dialog's prompt. It opens on
/// `folder` when that exists; a folder that does not exist is cleared first. The rest of the
/// program is blocked while it is open. True, with `folder` set to the chosen path, when the
/// user confirms; false otherwise.
bool BrowseForFolder(const QString &title, QString &folder);

}  // namespace vatrix::dialogs
