#pragma once
// Lets the desktop open Vatrix backup archives (.VRX) with this program.

#include <QString>

namespace vatrix::platform {

/// Registers the archive type for the current user: on Linux a shared-mime-info type for
/// "*.VRX" and a desktop entry that opens it with `programPath`; on Windows the ".VRX" /
/// "VRXfile" class keys. Does nothing when the registration is already in place. Failures are
/// reported by the result only (a missing right must not stop the program).
bool registerArchiveType(const QString &programPath, const QString &iconPath);

/// Opens a file or folder with the desktop's program for it.
bool openWithDesktop(const QString &path);

}  // namespace vatrix::platform
