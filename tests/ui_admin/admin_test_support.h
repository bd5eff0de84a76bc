#pragma once
// What the administration tests share: a scratch installation and a record of the messages shown.

#include "core/dialogs/message_dialog.h"
#include "core/settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/// Keeps every message asked and presses `answer` (Da, Nu...) where the message offers it, OK
/// where it does not.
class MessageLog
{
public:
    MessageLog()
        : m_scope([this](const vatrix::dialogs::MessageRequest &request) {
              seen.push_back(request);
              if (request.buttons & answer)
                  return answer;
              if (request.buttons & vatrix::dialogs::OK)
                  return int(vatrix::dialogs::OK);
              return request.buttons & -request.buttons;  // the first one offered
          })
    {
    }

    /// The only message shown since the last clear(); fails the test when there were more or none.
    vatrix::dialogs::MessageRequest only() const
    {
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? vatrix::dialogs::MessageRequest{} : seen.back();
    }
    void clear() { seen.clear(); }

    std::vector<vatrix::dialogs::MessageRequest> seen;
    int answer = vatrix::dialogs::OK;

private:
    vatrix::dialogs::ScopedMessageAnswerer m_scope;
};

/// A program folder, a local data folder and a machine settings file in a scratch folder.
struct ScratchInstallation {
    QTemporaryDir root;
    QString programFolder = root.path() + QStringLiteral("/program");
    QString dataFolder = programFolder + QStringLiteral("/Data");
    QString machineFile = root.path() + QStringLiteral("/system/Vatrix94.ini");
    std::unique_ptr<vatrix::Settings> settings;

    ScratchInstallation()
    {
        QDir().mkpath(dataFolder);
        QDir().mkpath(root.path() + QStringLiteral("/system"));
        settings = std::make_unique<vatrix::Settings>(dataFolder, programFolder, machineFile);
    }
};
