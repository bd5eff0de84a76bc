#pragma once
// The one instance of a window the whole program shares (the progress window, the balloon):
// made at first use, deleted when the application quits.

#include <QCoreApplication>
#include <QPointer>

namespace vatrix::dialogs {

template <class Window>
Window &sharedWindow()
{
    static QPointer<Window> shared;
    if (!shared) {
        shared = new Window;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, shared.data(), &QObject::deleteLater);
    }
    return *shared;
}

}  // namespace vatrix::dialogs
