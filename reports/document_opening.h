#pragma once
// How a window hands a finished document to the clerk: a copy is kept in the office's
// "Documente" folder (reports/kept_documents.h) and that copy is opened with the desktop's
// program for it. Where no program opens it the message names the kept copy and offers its
// folder; where the folder cannot be opened either, the message says where it is.

#include "core/session.h"

#include <QString>

#include <functional>

namespace vatrix {

/// Opens a file or folder with the desktop's program for it (platform::openWithDesktop, or a
/// recorder in tests); false when it could not.
using DesktopOpener = std::function<bool(const QString &path)>;

/// A document just written into the temporary folder.
struct ProducedDocument {
    QString title;     ///< title of the messages about it
    QString path;      ///< the file written
    int monthKey = 0;  ///< the month it belongs to (0: the month it is made in)
    QString kind;      ///< the folder of its kind ("Dispozitii", "Cereri", ...)
    QString name;      ///< its readable name, without extension
};

/// Keeps a copy of the document and opens it. A copy that cannot be written is said (the
/// document then opens from the temporary folder, which goes at exit); a document that cannot be
/// opened is said with the kept copy's path and an offer to open its folder.
/// Answers where the document now is: its kept copy, or the work file when it could not be kept.
QString keepAndOpen(const Session::Folders &folders, const ProducedDocument &document, const DesktopOpener &open);

/// Opens `folder`; where that fails, says under `title` where the folder is.
void openFolderOrSay(const QString &title, const QString &folder, const DesktopOpener &open);

}  // namespace vatrix
