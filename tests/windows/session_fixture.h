/*
 * Builds a throwaway data folder, creates the tables in it and opens a session over them, while an
 * installed answerer replies to messages and records them. Member order matters: the folder paths
 * derive from root, and members are destroyed in reverse, so the session goes before the store,
 * the settings and the folder.
 */
#pragma once
// A data folder with its tables and a session over it, for the window tests.

#include "core/dialogs/message_dialog.h"
#include "core/session.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace vatrix::testing {

struct SessionFixture {
    QTemporaryDir root;
    QString program = root.path();
    QString data = root.filePath("Data");
    QString temp = root.filePath("Temp");
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    OfficeSettings office = OfficeSettings::defaults();
    std::unique_ptr<Session> session;
    QList<dialogs::MessageRequest> messages;  // every message shown, in order
    int answer = dialogs::Da;                 // what the "user" presses
    // Gives the chosen answer if the message offers that button, else OK if offered, else 0. With
    // answer Nu, a Da/Nu question gets Nu and a plain notice gets OK. The lambda holds this, so
    // the fixture must stay where it was built.
    dialogs::ScopedMessageAnswerer answerer{[this](const dialogs::MessageRequest &r) {
        messages << r;
        return (r.buttons & answer) ? answer : (r.buttons & dialogs::OK ? int(dialogs::OK) : 0);
    }};

    explicit SessionFixture(QString openedArchive = {})
    {
        QDir().mkpath(data);
        QDir().mkpath(temp);
        settings = std::make_unique<Settings>(data, program, root.filePath("machine.ini"));
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
        session = std::make_unique<Session>(Session::Folders{program, data, data, temp, openedArchive}, *settings, *store,
                                            office, QStringLiteral("TEST - tester"));
    }
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
};

}  // namespace vatrix::testing
