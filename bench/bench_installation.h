#pragma once
// The installation a benchmarked start-up works on: <root>/prog with its Data folder.

#include "app/app_context.h"

namespace vatrix::bench {

inline vatrix::AppContext installation(const QString &root)
{
    vatrix::AppContext c;
    c.programFolder = root + "/prog";
    c.localDataFolder = c.dataFolder = c.programFolder + "/Data";
    c.temporaryFolder = c.programFolder + "/Temp";
    c.systemFolder = root + "/sys";
    c.logUser = "BENCH - bench";
    return c;
}

}  // namespace vatrix::bench
