#pragma once
// The month a subcommand works on: --month MM.YYYY, else the work month the program shows.

#include "cli/invocation.h"

#include <QCommandLineOption>

namespace vatrix::cli {

inline QCommandLineOption monthOption()
{
    return {QStringLiteral("month"), QStringLiteral("Luna, LL.AAAA (implicit: luna in lucru a programului)."),
            QStringLiteral("LL.AAAA")};
}

/// The month text chosen for `run` (whose session is open); empty after a refusal or usage
/// mistake, whose exit code goes to *exit.
QString chosenMonth(Invocation &run, Session &session, int *exit);

}  // namespace vatrix::cli
