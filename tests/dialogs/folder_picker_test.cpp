/*
 * Runs BrowseForFolder against a real QFileDialog and checks both its result and the folder string
 * it updates in place. The call blocks until the dialog closes, so whenModal is armed first and
 * its timer answers from inside the dialog's event loop.
 */
#include "core/dialogs/folder_picker.h"

#include "modal_helper.h"
#include "qt_printers.h"

#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vatrix::dialogs;

namespace {

TEST(BrowseForFolder, OpensOnAnExistingFolderAndReturnsTheChoice)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QString folder = root.path();
    QString title, shownDirectory;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        shownDirectory = dialog->directory().absolutePath();
        // QFileDialog declares accept() protected; through the public QDialog slot the call
        // compiles, and virtual dispatch still reaches the QFileDialog override.
        static_cast<QDialog *>(dialog)->accept();  // as the "Choose" button does
    });
    EXPECT_TRUE(BrowseForFolder(QStringLiteral("Alegeti folderul copiilor de siguranta"), folder));
    EXPECT_EQ(title, QStringLiteral("Alegeti folderul copiilor de siguranta"));
    EXPECT_EQ(shownDirectory, QDir(root.path()).absolutePath());
    EXPECT_EQ(folder, QDir::cleanPath(root.path()));
}

TEST(BrowseForFolder, ClearsAMissingFolderAndReportsCancel)
{
    QTemporaryDir root;
    QString folder = root.path() + QStringLiteral("/nu-exista");
    whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("Folder"), folder));
    EXPECT_TRUE(folder.isEmpty());

    // Cancelling leaves an existing folder untouched, unlike the missing one above.
    QString kept = root.path();
    whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("Folder"), kept));
    EXPECT_EQ(kept, root.path());
}

}  // namespace
