#pragma once
// Qt's own texts (the file dialogs, the standard buttons, the input context menus) in Romanian
// without diacritics, so that no window of the program speaks English to the clerk.

#include <QString>

class QCoreApplication;

namespace vatrix::dialogs {

/// The Romanian text of one of Qt's own texts (`context` as Qt names it, e.g. "QFileDialog"),
/// empty when the table has none.
QString qtTextInRomanian(const char *context, const char *sourceText);

/// Installs the table above as a translator of `app`.
void installQtTranslations(QCoreApplication &app);

}  // namespace vatrix::dialogs
