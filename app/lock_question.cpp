/*
 * Turns a timed-out lock wait into a Da/Nu question; the handler returns true only for Da, and
 * other ways of closing it count as Nu.
 */
#include "app/lock_question.h"

#include "core/dialogs/message_dialog.h"
#include "core/platform/lock_wait.h"

namespace vatrix {

void InstallLockQuestion()
{
    platform::SetLockTimeoutHandler([](const QString &resource) {
        return dialogs::Mesaj(QStringLiteral("Asteptare"), platform::LockTimeoutQuestion(resource),
                              dialogs::Da | dialogs::Nu, dialogs::Confirmation)
               == dialogs::ResultYes;
    });
}

}  // namespace vatrix
