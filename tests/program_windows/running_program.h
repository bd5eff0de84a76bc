#pragma once
// The program's windows made and joined as the program's start makes and joins them, over a test
// data folder, with the main window shown. Tests open every other window from the main window's
// buttons and menus, as a clerk does.

#include "applications/application_editor.h"
#include "applications/applications_list.h"
#include "backup/backup_window.h"
#include "core/dialogs/qt_translations.h"
#include "core/settings.h"
#include "ui/admin_window.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "member_dialogs/dialogs_test_support.h"
#include "windows/session_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace vatrix::testing {

struct RunningProgram {
    SessionFixture f;
    TForm3 main{*f.session};
    TForm5 loginPrompt{&main};
    TForm4 administration{f.office, *f.settings, {f.program, f.data, f.data, false}, &main};
    TCereriF applications{*f.session, &main};
    TAddCerereF editor{*f.session, &applications};
    TForm21 backupWindow{*f.session, &main};

    /// `identity`: the office's identity and the work month are already set, so that the
    /// applications list opens.
    explicit RunningProgram(bool identity = true)
    {
        static bool translated = false;
        if (!translated)
            dialogs::installQtTranslations(*QCoreApplication::instance());
        translated = true;
        if (identity) {
            f.office.uatName = QStringLiteral("ALBESTI");
            f.office.county = QStringLiteral("MURES");
            f.office.countyCode = QStringLiteral("26");
            f.office.fiscalCode = QStringLiteral("4322815");
            f.office.save(*f.settings);
            f.session->setWorkMonth(QStringLiteral("11.2026"));
        }
        main.login = [this](TForm3::Rights rights) {
            return TForm3::Rights(LoginFlow::Login(*f.settings, loginPrompt, rights));
        };
        administration.LoadSettings();
        main.openAdministration = [this] {
            if (administration.Execute())
                main.closeWithoutQuestions();
        };
        applications.editor = [this](std::optional<qint64> key) { return editor.editAndStore(key); };
        main.openApplications = [this] { applications.ShowList(); };
        main.openBackupWindow = [this] { return backupWindow.Execute(); };
        main.automaticBackupFolder = [this] { return administration.automaticBackupFolder(); };
        main.show();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    ~RunningProgram()
    {
        // Whatever a failed test left open goes before the windows do.
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    }

    QToolButton *button(const char *name) { return main.findChild<QToolButton *>(QString::fromLatin1(name)); }
    /// "Administrare" once (no password stored: the administrator's rights at once).
    void logIn() { QTest::mouseClick(button("MButAdm"), Qt::LeftButton); }
    /// Clicks a main window button that opens a modal window, acting on it with `act`.
    void open(const char *mainButton, std::function<void(QWidget *)> act);
    /// Opens a drop-down menu of the main window and clicks its entry `caption`.
    void chooseFromMenu(const char *mainButton, QMenu *menu, const QString &caption);
};

/// Calls `act` with the next modal window once it is shown; the window is closed afterwards
/// when `act` left it open, so that no test waits on it.
inline void whenModalShown(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    auto before = std::make_shared<QWidget *>(QApplication::activeModalWidget());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks, before] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != *before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // Keys go to the active window: under load its activation may come a moment later.
            QTest::qWaitForWindowActive(modal);
            act(modal);
            if (modal->isVisible())
                modal->close();
        } else if (++*ticks > 1000) {
            // a safety net only: the window never came, the test fails instead of hanging
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected modal window did not appear";
            if (modal)
                modal->close();
        }
    });
    timer->start();
}

inline void RunningProgram::open(const char *mainButton, std::function<void(QWidget *)> act)
{
    whenModalShown(std::move(act));
    QTest::mouseClick(button(mainButton), Qt::LeftButton);
}

inline void RunningProgram::chooseFromMenu(const char *mainButton, QMenu *menu, const QString &caption)
{
    QTest::mouseClick(button(mainButton), Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    for (QAction *action : menu->actions()) {
        if (action->text() == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    FAIL() << "no menu entry " << caption.toStdString();
}

/// The child of `window` with this name (its own, not a child dialog's).
template <class W = QWidget>
W *in(QWidget *window, const char *name)
{
    for (W *w : window->findChildren<W *>(QString::fromLatin1(name)))
        if (w->window() == window)
            return w;
    ADD_FAILURE() << "no " << name << " in " << window->objectName().toStdString();
    return nullptr;
}

}  // namespace vatrix::testing
