#pragma once
// File and folder helpers shared by every part of the program.

#include <QByteArray>
#include <QString>

namespace vatrix {

/// A free name temporaryFolder/TmpL226/<prefix><n><extension> for n = 0..999: the first that
/// does not exist or can be deleted. Empty when every name is taken.
QString TempFileName(const QString &temporaryFolder, const QString &prefix, const QString &extension);

/// A fresh folder temporaryFolder/<name><n> for n = 0..99: the first that does not exist or can be
/// deleted whole; it is created. Empty when none can be had.
QString FreshTempFolder(const QString &temporaryFolder, const QString &name);

/// Deletes a folder with everything in it. True when it is gone (or was never there).
bool DeleteFolder(const QString &path);

/// Copies source to target (created or truncated), then deletes the source. False, with nothing
/// deleted, when the source cannot be read or the target cannot be written completely.
bool MoveByCopy(const QString &source, const QString &target);

/// Moves a file over `target` so that the target is always either the old file or the whole
/// new one: a rename where possible, otherwise a copy beside the target renamed into place.
bool moveFileReplacing(const QString &source, const QString &target, QString *error);

/// Writes the bytes under a temporary name in the same folder, flushes them to disk and renames
/// over `path`, so a reader sees the old file or the new one, never half of one.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

}  // namespace vatrix
