#pragma once
// The office's own copy of every document the program makes. Documents are written into the
// temporary folder, which goes at exit, and their numbered names there are reused by the next
// print; so each one is also copied into the "Documente" folder beside the data folder, by month
// and kind (Documente/2026-11/Dispozitii/Dispozitii de stabilire.rtf), under a name that no other
// copy holds: a second print of the same kind becomes "... (2).rtf", never a replaced file.

#include "core/session.h"

#include <QString>

namespace vatrix {

/// The folder `name` beside `folder` (in its parent), or inside it at the root of a drive or share,
/// which has no parent to hold it.
QString besideFolder(const QString &folder, const QString &name);

/// Where the copies go: "Documente" beside the data folder (in its parent folder; inside it when
/// it has no parent). In network mode that is beside the shared data folder, so every PC keeps its
/// documents in one place. In backup mode the data folder is a scratch copy that goes at exit:
/// the copies go beside the opened archive instead.
QString keptDocumentsFolder(const Session::Folders &folders);

/// "2026-11" for the month key of 11.2026 (sorts by date in every file browser).
QString keptMonthFolderName(int monthKey);

/// `name` made into a plain file name that every system takes: no folder separators, no
/// characters a Windows share refuses, no device names (CON, NUL, ...), no trailing dots.
QString plainDocumentName(const QString &name);

struct KeptDocument {
    QString path;   ///< the copy, empty when it could not be made
    QString error;  ///< why not, naming the file or folder
    bool kept() const { return !path.isEmpty(); }
};

/// Copies `produced` to root/<month>/<kind>/<name><produced's extension>, or "<name> (n)..." with
/// the first n from 2 that no file holds. The copy appears whole or not at all (it is written
/// beside its name, synced and renamed), and an existing file is never replaced, also when another
/// PC keeps a copy under the same name at the same moment.
KeptDocument keepDocument(const QString &root, const QString &produced, int monthKey, const QString &kind,
                          const QString &name);

}  // namespace vatrix
