#include "reports/document_opening.h"

#include "core/dialogs/message_dialog.h"
#include "reports/kept_documents.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix {

void openFolderOrSay(const QString &title, const QString &folder, const DesktopOpener &open)
{
    if (!open(folder))
        dialogs::Mesaj(title,
                       QStringLiteral("\rNu pot deschide dosarul.\rIl gasiti la\r") + QDir::toNativeSeparators(folder),
                       dialogs::OK, dialogs::Information);
}

QString keepAndOpen(const Session::Folders &folders, const ProducedDocument &document, const DesktopOpener &open)
{
    const KeptDocument kept =
        keepDocument(keptDocumentsFolder(folders), document.path, document.monthKey, document.kind, document.name);
    if (!kept.kept()) {
        dialogs::Mesaj(document.title,
                       QStringLiteral("\rNu pot pastra documentul in dosarul Documente!\r") + kept.error
                           + QStringLiteral("\rDocumentul ramane doar in\r") + QDir::toNativeSeparators(document.path)
                           + QStringLiteral("\rcare se sterge la iesirea din program: salvati-l din programul care il deschide."),
                       dialogs::OK, dialogs::Error);
        if (!open(document.path))
            dialogs::Mesaj(document.title,
                           QStringLiteral("\rNu pot deschide documentul\r") + QDir::toNativeSeparators(document.path),
                           dialogs::OK, dialogs::Error);
        return document.path;
    }
    if (open(kept.path))
        return kept.path;
    const QString folder = QFileInfo(kept.path).absolutePath();
    if (dialogs::Mesaj(document.title,
                       QStringLiteral("\rNu am un program care sa deschida documentul.\rEl a fost pastrat in\r")
                           + QDir::toNativeSeparators(kept.path) + QStringLiteral("\r\rDeschidem dosarul lui?"),
                       dialogs::Da | dialogs::Nu, dialogs::Error)
        == dialogs::ResultYes)
        openFolderOrSay(document.title, folder, open);
    return kept.path;
}

}  // namespace vatrix
