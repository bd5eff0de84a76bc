#include "ui/recalculation.h"

#include "applications/aid_computation.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"

namespace vatrix {

void Recalculeaza(Session &session)
{
    const QString title = QStringLiteral("Recalculare cereri");
    if (session.workMonth().size() <= 6) {
        dialogs::Mesaj(title, QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"), dialogs::OK, dialogs::Error);
        return;
    }
    qint64 rows = 0;
    {
        dbf::Query q(session.store().db(), QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?"), {session.workMonthKey()});
        if (q.next())
            rows = q.integer(0);
    }
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Recalculez cererile..."));
    progress.setMaximum(int(rows / 100));
    progress.Begin();
    try {
        RecalculateMonth(session.store(), session.office(), session.workMonthKey(), [&] { progress.Step(); });
    } catch (...) {
        progress.End();
        throw;
    }
    progress.End();
    session.log().LogAction(QStringLiteral("Recalculare cereri."));
    dialogs::Mesaj(title, QStringLiteral("Recalcularea s-a incheiat cu succes!"), dialogs::OK, dialogs::Information);
}

}  // namespace vatrix
