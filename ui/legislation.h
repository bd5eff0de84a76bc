#pragma once
// The legislation entries of the main window. The program cannot carry the official texts of the
// law and of its norms (they are not its own work): the office saves them as PDF files in the
// legislation folder, "Legislatie" beside the data folder, and the entries open them from there.
// Without the file, the entry names the act and its official publication, says where to get it and
// where to save it, and offers to open the folder. "Anexa 26 - Cerere" prints the office's
// application form (ModCerere.rtf) with every place left blank, ready to be filled in by hand.

#include "reports/document_opening.h"

#include <QString>

namespace vatrix {

struct LegislationAct {
    QString resource;     ///< "L226", "HG1073"
    QString fileName;     ///< the PDF's name in the legislation folder
    QString title;        ///< the act's full title
    QString publication;  ///< where it was published
};

/// The two acts, by resource name; nullptr for any other name.
const LegislationAct *legislationAct(const QString &resource);

/// The legislation folder: "Legislatie" beside the data folder (in its parent folder).
QString legislationFolder(const QString &dataFolder);

/// The message shown when the act's PDF is not in `folder`.
QString missingActMessage(const LegislationAct &act, const QString &folder);

/// Writes the application form template with every placeholder empty to `dest`.
bool writeBlankApplicationForm(const QString &templatePath, const QString &dest, QString *error);

/// The main window's entry `caption` for resource "L226", "HG1073" or "CererePDF": opens the act's
/// PDF from the legislation folder, or the copy this build carries, or says how to get it; for
/// "CererePDF" writes the blank form to a temporary file and opens it. What is written to the
/// temporary folder is kept in the office's documents (month `monthKey`). Every failure is told to
/// the user through the message dialog.
void ShowLegislation(const QString &caption, const QString &resource, const Session::Folders &folders, int monthKey,
                     const DesktopOpener &open);

}  // namespace vatrix
