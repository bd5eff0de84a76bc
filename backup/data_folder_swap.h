#pragma once
// Putting a whole new set of files in place of a data folder's, so that the folder always
// holds either the old set or the new one: after a failure, a kill or a power cut at any point,
// the next start (of Vatrix, of vatrix-cli, or of another restore) finds the folder whole.
//
// The work lives in the data folder's subfolder ".vatrix-restore" (the same file system, so
// every move is a rename; a subfolder, so no archive takes it):
//   restaurare.lock  held by the process doing the swap; a start that can take it knows that
//                    process is gone
//   new/   the incoming files, complete and synced before anything moves
//   old/   the outgoing files, moved there one by one
//   plan   written (synced) once new/ and the safety copy are complete; it names every file that
//          moves. While it exists, a start undoes the swap: each file goes back to where the
//          plan says it came from, which a rename leaves in exactly one of its two places.
//   done   the plan renamed once the swap and the safety copy are in place: the new set stands.
// Without a plan nothing has moved, or everything has: the work folder just goes.

#include <QString>

namespace vatrix::backup {

/// Finishes or undoes, in `dataFolder`, a swap that a crash cut short; waits (as the lock policy
/// says) for one another process is doing. True when the folder is whole (also when there was
/// nothing to do); false with *error when the folder could not be put back or the wait was given
/// up: the folder must not be used then.
bool recoverInterruptedSwap(const QString &dataFolder, QString *error);

struct SwapOutcome {
    bool ok = false;
    /// After a failure: the old files could not all be put back now; the plan stays, and the
    /// next start puts them back.
    bool leftForNextStart = false;
    QString detail;  ///< what failed, naming the file or folder
};

/// Replaces the files of `dataFolder` with every file of `incomingFolder`. Files of the data
/// folder with a size above 0 that the new set does not hold leave it, as do the old tables' key
/// indexes; empty files, the working files of other processes and subfolders stay unless the new
/// set has a file of the same name. The files that leave (with a size above 0) are first copied
/// beside `safetyFolder`'s files, which give way to that copy (its subfolders stay) once every
/// file of the swap is in place, just before the commit: a failed swap leaves the safety folder
/// as it was (a kill in between may leave it holding the copy of the files that come back).
/// `incomingFolder` is only read.
SwapOutcome swapDataFolderFiles(const QString &dataFolder, const QString &incomingFolder, const QString &safetyFolder);

}  // namespace vatrix::backup
