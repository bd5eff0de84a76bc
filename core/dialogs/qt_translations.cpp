/*
 * Answers Qt's requests for its own interface texts from a fixed table compiled into the program.
 * installQtTranslations hangs a translator on the application; for each text Qt asks it about, the
 * translator calls qtTextInRomanian, which looks the pair of context and source text up in a hash
 * built from the table at first use. A pair the table lacks gives a null string, and Qt then tries
 * its other translators and at last shows the source text.
 */
#include "core/dialogs/qt_translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

namespace vatrix::dialogs {

namespace {

// Debian's Qt translations carry no Romanian, and Qt's own would bring diacritics into windows
// that have none: the texts the program's dialogs show are translated here. Accelerators (&)
// stay on letters of the translated words.
struct Entry {
    // Part of the key, because one source text can need two translations: "Delete" is "Stergere"
    // in QFileDialog but "Sterge" in QLineEdit.
    const char *context;
    // Must equal Qt's text byte for byte, with its ampersand, line breaks and dots; "&Open" and
    // "Open" are therefore separate entries of QFileDialog. A text that differs in one character
    // is simply not found.
    const char *source;
    // Read as Latin-1, which lacks several Romanian letters with diacritics. Markers such as %1
    // must be kept, since Qt puts the file name in their place after translation.
    const char *romanian;
};

// The order of the entries does not matter for the lookup, but a pair of context and source listed
// twice would keep only the later translation.
constexpr Entry kTexts[] = {
    // Standard buttons of every dialog button box.
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Salveaza"},
    {"QPlatformTheme", "Save All", "Salveaza tot"},
    {"QPlatformTheme", "Open", "Deschide"},
    {"QPlatformTheme", "&Yes", "&Da"},
    {"QPlatformTheme", "Yes to &All", "Da la &toate"},
    {"QPlatformTheme", "&No", "&Nu"},
    {"QPlatformTheme", "N&o to All", "N&u la toate"},
    {"QPlatformTheme", "Abort", "Abandoneaza"},
    {"QPlatformTheme", "Retry", "Reincearca"},
    {"QPlatformTheme", "Ignore", "Ignora"},
    {"QPlatformTheme", "Close", "Inchide"},
    {"QPlatformTheme", "Cancel", "Renunt"},
    {"QPlatformTheme", "Discard", "Nu salva"},
    {"QPlatformTheme", "Don't Save", "Nu salva"},
    {"QPlatformTheme", "Close without Saving", "Inchide fara salvare"},
    {"QPlatformTheme", "Help", "Ajutor"},
    {"QPlatformTheme", "Apply", "Aplica"},
    {"QPlatformTheme", "Reset", "Reseteaza"},
    {"QPlatformTheme", "Restore Defaults", "Valori initiale"},
    // The file and folder dialogs.
    {"QFileDialog", "Look in:", "Cauta in:"},
    {"QFileDialog", "Back", "Inapoi"},
    {"QFileDialog", "Go back", "Inapoi"},
    {"QFileDialog", "Forward", "Inainte"},
    {"QFileDialog", "Go forward", "Inainte"},
    {"QFileDialog", "Parent Directory", "Dosarul parinte"},
    {"QFileDialog", "Go to the parent directory", "Dosarul parinte"},
    {"QFileDialog", "Create New Folder", "Dosar nou"},
    {"QFileDialog", "Create a New Folder", "Dosar nou"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Change to list view mode", "Lista"},
    {"QFileDialog", "Detail View", "Detalii"},
    {"QFileDialog", "Change to detail view mode", "Detalii"},
    {"QFileDialog", "Sidebar", "Locuri"},
    {"QFileDialog", "List of places and bookmarks", "Locuri"},
    {"QFileDialog", "Files", "Fisiere"},
    {"QFileDialog", "Files of type:", "Fisiere de tipul:"},
    {"QFileDialog", "File &name:", "&Nume fisier:"},
    {"QFileDialog", "Directory:", "Dosar:"},
    {"QFileDialog", "&Open", "&Deschide"},
    {"QFileDialog", "&Save", "&Salveaza"},
    {"QFileDialog", "&Choose", "&Alege"},
    {"QFileDialog", "Open", "Deschide"},
    {"QFileDialog", "Save As", "Salveaza ca"},
    {"QFileDialog", "Find Directory", "Alege dosarul"},
    {"QFileDialog", "All Files (*)", "Toate fisierele (*)"},
    {"QFileDialog", "Directories", "Dosare"},
    {"QFileDialog", "Recent Places", "Locuri recente"},
    {"QFileDialog", "New Folder", "Dosar nou"},
    {"QFileDialog", "&New Folder", "Dosar &nou"},
    {"QFileDialog", "&Rename", "&Redenumeste"},
    {"QFileDialog", "&Delete", "&Sterge"},
    {"QFileDialog", "Show &hidden files", "Arata fisierele &ascunse"},
    {"QFileDialog", "Delete", "Stergere"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Sigur stergeti '%1'?"},
    {"QFileDialog", "Could not delete directory.", "Nu pot sterge dosarul."},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 exista deja.\nIl inlocuim?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFisierul nu exista.\nVerificati numele scris."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nDosarul nu exista.\nVerificati numele scris."},
    {"QFileDialog", "My Computer", "Calculatorul"},
    {"QFileSystemModel", "Name", "Nume"},
    {"QFileSystemModel", "Size", "Marime"},
    {"QFileSystemModel", "Type", "Tip"},
    {"QFileSystemModel", "Kind", "Tip"},
    {"QFileSystemModel", "Date Modified", "Modificat"},
    {"QFileSystemModel", "My Computer", "Calculatorul"},
    {"QFileSystemModel", "Computer", "Calculatorul"},
    // The context menu of text inputs.
    {"QLineEdit", "&Undo", "&Anuleaza"},
    {"QLineEdit", "&Redo", "&Refa"},
    {"QLineEdit", "Cu&t", "&Taie"},
    {"QLineEdit", "&Copy", "&Copiaza"},
    {"QLineEdit", "&Paste", "&Lipeste"},
    {"QLineEdit", "Delete", "Sterge"},
    {"QLineEdit", "Select All", "Selecteaza tot"},
    {"QWidgetTextControl", "&Undo", "&Anuleaza"},
    {"QWidgetTextControl", "&Redo", "&Refa"},
    {"QWidgetTextControl", "Cu&t", "&Taie"},
    {"QWidgetTextControl", "&Copy", "&Copiaza"},
    {"QWidgetTextControl", "&Paste", "&Lipeste"},
    {"QWidgetTextControl", "Delete", "Sterge"},
    {"QWidgetTextControl", "Select All", "Selecteaza tot"},
    {"QWidgetTextControl", "Copy &Link Location", "Copiaza &legatura"},
    // Message boxes and the input dialog.
    {"QMessageBox", "Show Details...", "Arata detaliile..."},
    {"QMessageBox", "Hide Details...", "Ascunde detaliile..."},
    {"QInputDialog", "Enter a value:", "Scrieti o valoare:"},
};

class TableTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The disambiguation and the plural count are ignored, so texts that differ only in these get
    // the same translation.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return qtTextInRomanian(context, sourceText);
    }
    // QTranslator reports itself empty when no translation file is loaded, as is the case here.
    // Without this override installTranslator would return false and not announce the language
    // change to widgets that already exist.
    bool isEmpty() const override { return false; }
};

}  // namespace

QString qtTextInRomanian(const char *context, const char *sourceText)
{
    // Built once, at the first request, and only read afterwards; C++ makes this initialisation
    // happen once even if two threads ask together.
    static const QHash<QByteArray, QString> table = [] {
        QHash<QByteArray, QString> t;
        // The byte 4 separates the two parts, so that different pairs cannot run together into one
        // key. The lookup below must build its key in the same way.
        for (const Entry &e : kTexts)
            t.insert(QByteArray(e.context) + '\x04' + e.source, QString::fromLatin1(e.romanian));
        return t;
    }();
    // Null arguments get the same answer as an unknown text, a null string, which lets Qt go on
    // looking.
    if (!context || !sourceText)
        return QString();
    return table.value(QByteArray(context) + '\x04' + sourceText);
}

// The application owns the translator as its parent and deletes it. Qt asks the translator
// installed last first, so this table wins over those installed before it.
void installQtTranslations(QCoreApplication &app)
{
    QCoreApplication::installTranslator(new TableTranslator(&app));
}

}  // namespace vatrix::dialogs
