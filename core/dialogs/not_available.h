#pragma once
// Commands that are visible but not part of this version say so, instead of doing nothing.

#include <QString>

namespace vatrix {

/// Says, through the message dialog, that a command is not part of this version.
void NotAvailable(const QString &title);

}  // namespace vatrix
