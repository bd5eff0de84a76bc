#include "ui/legislation.h"

#include "core/dialogs/message_dialog.h"
#include "core/embedded_files.h"
#include "core/file_utils.h"
#include "core/office_settings.h"
#include "reports/kept_documents.h"
#include "reports/application_documents/application_documents.h"
#include "documents/rtf/rtf_replace.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix {

namespace {

// Serves both as the type of the embedded resource and as the name given to TempFileName for its
// temporary copy.
const QString kLegislationType = QStringLiteral("Lege");

// The list is built on the first call and lives until the program ends, so the pointers
// legislationAct returns into it stay valid.
const QList<LegislationAct> &acts()
{
    static const QList<LegislationAct> list = {
        {QStringLiteral("L226"), QStringLiteral("L226.pdf"),
         QStringLiteral("Legea nr. 226/2021 privind stabilirea masurilor de protectie sociala pentru consumatorul "
                        "vulnerabil de energie"),
         QStringLiteral("Monitorul Oficial al Romaniei, Partea I, nr. 891 din 16 septembrie 2021")},
        {QStringLiteral("HG1073"), QStringLiteral("HG1073.pdf"),
         QStringLiteral("Hotararea Guvernului nr. 1073/2021 pentru aprobarea Normelor metodologice de aplicare a "
                        "prevederilor Legii nr. 226/2021 privind stabilirea masurilor de protectie sociala pentru "
                        "consumatorul vulnerabil de energie"),
         QStringLiteral("Monitorul Oficial al Romaniei, Partea I, nr. 968 din 11 octombrie 2021")},
    };
    return list;
}

// The act's PDF in the folder, whatever the case of its name; empty when there is none.
QString savedCopy(const LegislationAct &act, const QString &folder)
{
    // QDir name filters ignore case unless told otherwise, so "l226.PDF" matches "L226.pdf". The
    // path is then built from the name found on disk, which a case-sensitive file system needs.
    const QStringList found = QDir(folder).entryList({act.fileName}, QDir::Files | QDir::Readable);
    return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
}

void openOrSay(const QString &caption, const QString &path, const DesktopOpener &open)
{
    if (!open(path))
        dialogs::Mesaj(caption, QStringLiteral("\rNu pot deschide documentul\r") + QDir::toNativeSeparators(path),
                       dialogs::OK, dialogs::Error);
}

void showBlankForm(const QString &caption, const Session::Folders &folders, int monthKey, const DesktopOpener &open)
{
    const QString &dataFolder = folders.data;
    const QString templatePath = QDir(dataFolder).filePath(QString::fromLatin1(kApplicationFormTemplate));
    if (!QFileInfo(templatePath).isFile()) {
        dialogs::Mesaj(caption, QStringLiteral("\rNu exista modelul ") + QDir::toNativeSeparators(templatePath) + u'!',
                       dialogs::OK, dialogs::Error);
        return;
    }
    const QString dest = TempFileName(folders.temporary, QStringLiteral("Cerere"), QStringLiteral(".rtf"));
    QString error;
    if (dest.isEmpty() || !writeBlankApplicationForm(templatePath, dest, &error)) {
        dialogs::Mesaj(caption, QStringLiteral("\rNu pot scrie pe harddisk!\r") + error, dialogs::OK, dialogs::Error);
        return;
    }
    keepAndOpen(folders, {caption, dest, monthKey, QStringLiteral("Formulare"), QStringLiteral("Cerere necompletata")},
                open);
}

}  // namespace

const LegislationAct *legislationAct(const QString &resource)
{
    for (const LegislationAct &act : acts())
        if (act.resource.compare(resource, Qt::CaseInsensitive) == 0)
            return &act;
    return nullptr;
}

QString legislationFolder(const QString &dataFolder)
{
    return besideFolder(dataFolder, QStringLiteral("Legislatie"));
}

QString missingActMessage(const LegislationAct &act, const QString &folder)
{
    return u'\r' + act.title + QStringLiteral(",\rpublicata in ") + act.publication
         + QStringLiteral(".\r\rTextul oficial se gaseste pe portalul legislativ national legislatie.just.ro."
                          "\rSalvati-l ca fisier PDF cu numele ")
         + act.fileName + QStringLiteral(" in dosarul\r") + QDir::toNativeSeparators(folder)
         + QStringLiteral("\rsi se va deschide de aici.\r\rDeschidem dosarul acum?");
}

bool writeBlankApplicationForm(const QString &templatePath, const QString &dest, QString *error)
{
    TRTFReplace rtf;
    rtf.setRTFSursa(templatePath);
    rtf.setRTFDest(dest);
    bool done = rtf.StartDoc();
    if (done) {
        // The form's own placeholders, each with nothing: the engine dots every empty place.
        for (const auto &pair : applicationFormPairs(ApplicationFacts{}, OfficeSettings{}))
            rtf.AddPair(pair.first, QString());
        // EndDoc runs only when the body was copied, and the result is true only if both succeed.
        done = rtf.AddBodyUntil(QByteArray(kBodyEndMarker)) && rtf.EndDoc();
    }
    // The caller may pass a null error; on success the string is left untouched.
    if (!done && error)
        *error = rtf.errorString();
    return done;
}

void ShowLegislation(const QString &caption, const QString &resource, const Session::Folders &folders, int monthKey,
                     const DesktopOpener &open)
{
    const LegislationAct *act = legislationAct(resource);
    if (!act) {
        showBlankForm(caption, folders, monthKey, open);
        return;
    }
    const QString folder = legislationFolder(folders.data);
    if (const QString saved = savedCopy(*act, folder); !saved.isEmpty()) {
        openOrSay(caption, saved, open);
        return;
    }
    if (hasResource(kLegislationType, act->resource)) {
        const QString file = TempFileName(folders.temporary, kLegislationType, QStringLiteral(".pdf"));
        if (file.isEmpty() || !SaveResource(act->resource, kLegislationType, file))
            dialogs::Mesaj(caption, QStringLiteral("\rNu pot scrie pe harddisk!"), dialogs::OK, dialogs::Error);
        else
            keepAndOpen(folders, {caption, file, monthKey, QStringLiteral("Legislatie"), QFileInfo(act->fileName).completeBaseName()},
                        open);
        return;
    }
    if (dialogs::Mesaj(caption, missingActMessage(*act, folder), dialogs::Da | dialogs::Nu, dialogs::Confirmation)
        != dialogs::ResultYes)
        return;
    if (!QDir().mkpath(folder)) {
        dialogs::Mesaj(caption, QStringLiteral("\rNu pot crea dosarul\r") + QDir::toNativeSeparators(folder), dialogs::OK,
                       dialogs::Error);
        return;
    }
    openFolderOrSay(caption, folder, open);
}

}  // namespace vatrix
