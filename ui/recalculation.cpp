/*
 * Recalculates the work month's applications and reports the outcome in one message, with progress
 * shown on the shared progress window. The window opens at the first progress call, not before, so
 * a run that reports no progress goes straight to the message.
 */
#include "ui/recalculation.h"

#include "core/dialogs/message_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"
#include "months/month_recalculation.h"

namespace vatrix {

void Recalculeaza(Session &session)
{
    dialogs::TContor &progress = dialogs::TContor::instance();
    // Remembers whether Begin ran, so that End is called only after it, on success and on an
    // exception alike.
    bool begun = false;
    RecalculationOutcome outcome;
    try {
        outcome = recalculateApplications(session.store(), session.office(), session.log(), session.workMonth(),
                                          [&](qint64 done, qint64 total) {
                                              if (!begun) {
                                                  progress.setDescr(QStringLiteral("Recalculez cererile..."));
                                                  // One step per hundred applications, rounded down:
                                                  // 1250 give 12.
                                                  progress.setMaximum(int(total / 100));
                                                  progress.Begin();
                                                  begun = true;
                                              } else if (done > 0) {
                                                  progress.Step();
                                              }
                                          });
    } catch (...) {
        if (begun)
            progress.End();
        throw;
    }
    if (begun)
        progress.End();
    dialogs::Mesaj(outcome.title, outcome.message, dialogs::OK, outcome.ok ? dialogs::Information : dialogs::Error);
}

}  // namespace vatrix
