/*
 * Shows a fixed information message under the caller's title; the leading "\r" puts an empty line
 * first.
 */
#include "core/dialogs/not_available.h"

#include "core/dialogs/message_dialog.h"

namespace vatrix {

void NotAvailable(const QString &title)
{
    dialogs::Mesaj(title, QStringLiteral("\rFunctia nu este disponibila in aceasta versiune."), dialogs::OK,
                   dialogs::Information);
}

}  // namespace vatrix
