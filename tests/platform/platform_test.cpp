/*
 * Exercises the single-instance guard and the registration of the archive type through their real
 * effects. The instance tests create two guards under one key in the same process, overlapping in
 * the first test and one after the other in the second. The association test points XDG_DATA_HOME
 * at a temporary folder, registers the type, then reads back the files written there.
 */
#include "core/platform/file_association.h"
#include "core/platform/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix::platform;

namespace {
// Built on the first call and shared by later tests; argc and argv are static too, because
// QCoreApplication keeps references to them for its whole life.
QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}
}  // namespace

TEST(SingleInstance, SecondStartAsksTheFirstToComeForward)
{
    app();
    const QString key = QStringLiteral("VatrixTest-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    SingleInstance second(key);
    EXPECT_FALSE(second.claim());
    // wait() returns false when the signal came before it started, so the count is checked as
    // well.
    EXPECT_TRUE(spy.wait(3000) || spy.count() > 0);
}

TEST(SingleInstance, ClaimsAgainAfterTheFirstEnded)
{
    app();
    const QString key = QStringLiteral("VatrixTest-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        SingleInstance first(key);
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(key);
    EXPECT_TRUE(next.claim());
}

TEST(FileAssociation, WritesMimeTypeAndDesktopEntryOnce)
{
    app();
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    ASSERT_TRUE(registerArchiveType(QStringLiteral("/opt/Va trix/Vatrix"), QString()));
    QFile desktop(home.filePath("applications/vatrix.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.contains("Exec=\"/opt/Va trix/Vatrix\" %f\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("MimeType=application/x-vatrix-backup;"));
    QFile mime(home.filePath("mime/packages/vatrix-vrx.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mime.readAll().contains("pattern=\"*.VRX\""));
    qunsetenv("XDG_DATA_HOME");
}
