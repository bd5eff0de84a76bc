#pragma once
// The program's temporary folder (<program>/Temp) is shared by every Vatrix started from the
// same program folder (another user of this PC, another PC running the program from a share).
// Each run marks it as used; what a run that ended without cleaning up (a kill, a power cut)
// left there goes at the next start, once no running program uses the folder.

#include <QString>

namespace vatrix {

class TemporaryFolderClaim {
public:
    /// Creates `folder` when missing. When none of the runs that marked it still runs, its
    /// content goes first (what they left behind); then it is marked as used by this process.
    /// False when the folder cannot be made or marked.
    bool claim(const QString &folder);
    /// Drops this run's mark; the folder goes too when no other running program marked it.
    void release();
    ~TemporaryFolderClaim() { release(); }

private:
    QString folder_;
    QString mark_;
};

}  // namespace vatrix
