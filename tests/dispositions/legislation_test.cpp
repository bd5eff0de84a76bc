// The legislation entries of the main window: the acts' PDFs from the legislation folder, the
// message that says how to get them, and the blank application form.

#include "reports/application_documents/application_documents.h"
#include "ui/legislation.h"
#include "ui/main_window.h"

#include "core/embedded_files.h"
#include "dispositions_test_support.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

struct Legislation : DispositionsFixture, ::testing::Test {
    QStringList opened;
    // What the recording opener answers; false plays a computer where the document cannot be
    // opened.
    bool openSucceeds = true;
    // Built from the fixture's root, not from legislationFolder(), so the tests have an
    // independent expectation of the place.
    QString folder = root.filePath("Legislatie");

    void SetUp() override
    {
        if (hasResource("Lege", "L226") || hasResource("Lege", "HG1073"))
            GTEST_SKIP() << "this build carries a copy of the acts";
    }
    void show(const QString &caption, const QString &resource)
    {
        messages.clear();
        opened.clear();
        ShowLegislation(caption, resource, session->folders(), session->workMonthKey(), [this](const QString &path) {
            opened << path;
            return openSucceeds;
        });
    }
    void save(const QString &name)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile pdf(QDir(folder).filePath(name));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
    }
};

TEST_F(Legislation, TheFolderIsBesideTheData)
{
    EXPECT_EQ(legislationFolder(data), QDir::cleanPath(folder));
    // The root has no parent to step up to, and the result must not begin with two slashes.
    EXPECT_EQ(legislationFolder("/"), "/Legislatie");
}

TEST_F(Legislation, ASavedActOpensFromTheFolder)
{
    save("L226.pdf");
    save("hg1073.PDF");  // as a browser may have named it
    show("Legea 226 / 2021", "L226");
    EXPECT_EQ(opened, QStringList({QDir(folder).filePath("L226.pdf")}));
    EXPECT_TRUE(messages.isEmpty());
    show("H.G.1073/2021 - Norme", "HG1073");
    // The file is found in spite of the different letter case, and the path opened keeps the name
    // as it is on disk.
    EXPECT_EQ(opened, QStringList({QDir(folder).filePath("hg1073.PDF")}));
    EXPECT_TRUE(messages.isEmpty());

    openSucceeds = false;  // no program for PDF files: said, not passed over
    show("Legea 226 / 2021", "L226");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("\rNu pot deschide documentul\r"));
}

TEST_F(Legislation, AMissingActIsNamedWithItsPublicationAndTheFolderOffered)
{
    const struct {
        const char *caption, *resource, *title, *publication, *file;
    } cases[] = {
        {"Legea 226 / 2021", "L226", "Legea nr. 226/2021 privind stabilirea masurilor de protectie sociala",
         "Monitorul Oficial al Romaniei, Partea I, nr. 891 din 16 septembrie 2021", "L226.pdf"},
        {"H.G.1073/2021 - Norme", "HG1073", "Hotararea Guvernului nr. 1073/2021 pentru aprobarea Normelor metodologice",
         "Monitorul Oficial al Romaniei, Partea I, nr. 968 din 11 octombrie 2021", "HG1073.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.resource);
        // The previous case ends by creating the folder, so it is removed again to make the act
        // missing.
        QDir(folder).removeRecursively();
        // The answer has to be set before show(), because the question is asked and answered
        // inside that call.
        answer = dialogs::Nu;
        show(c.caption, c.resource);
        ASSERT_EQ(messages.size(), 1);
        const dialogs::MessageRequest m = messages[0];
        EXPECT_EQ(m.title, c.caption);
        EXPECT_EQ(m.buttons, dialogs::Da | dialogs::Nu);
        for (const char *part : {c.title, c.publication, "legislatie.just.ro", c.file})
            EXPECT_TRUE(m.text.contains(QString::fromLatin1(part))) << part << "\n" << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(QDir::cleanPath(folder))));
        EXPECT_TRUE(opened.isEmpty());
        // Answering Nu must leave the disk as it was, without an empty folder.
        EXPECT_FALSE(QFileInfo::exists(folder));

        answer = dialogs::Da;
        show(c.caption, c.resource);
        // After Da the folder itself is opened, not a file, so that the user can put the PDF
        // there.
        EXPECT_EQ(opened, QStringList({QDir::cleanPath(folder)}));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

TEST_F(Legislation, TheApplicationFormOpensBlank)
{
    if (!haveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    show("Anexa 26 - Cerere", "CererePDF");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(QFileInfo(opened[0]).dir().canonicalPath(), QDir(root.filePath("Documente/2026-11/Formulare")).canonicalPath());
    const QString text = rtfText(opened[0]);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(placeholdersIn(text), QStringList());
    // The office's form as it is, with ten points wherever it has a place to fill.
    QString expected = rtfText(QDir(data).filePath("ModCerere.rtf"));
    ASSERT_GT(placeholdersIn(expected).size(), 20);
    expected.replace(QRegularExpression("\\[[A-Za-z][A-Za-z0-9_]*\\]"), "..........");
    expected.remove("terminoiu");  // the hidden end of the filled part, which the engine takes out
    // the family table's one row, repeated for as many rows as a household's table has at least
    const QString familyRow = QStringLiteral("\t..........").repeated(5) + QStringLiteral("\t\n");
    ASSERT_EQ(expected.count(familyRow), 1);
    expected.replace(familyRow, familyRow.repeated(kFamilyTableRows));
    EXPECT_EQ(text, expected);

    ASSERT_TRUE(QFile::remove(QDir(data).filePath("ModCerere.rtf")));
    show("Anexa 26 - Cerere", "CererePDF");
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, "\rNu exista modelul " + QDir::toNativeSeparators(QDir(data).filePath("ModCerere.rtf")) + "!");
}

TEST_F(Legislation, TheMainWindowEntriesUseTheLegislationFolder)
{
    save("L226.pdf");
    TForm3 window(*session);
    window.openDocument = [this](const QString &path) {
        opened << path;
        return true;
    };
    QAction *law = nullptr;
    // The entry is looked up by its caption, so renaming it in the menu makes the assertion below
    // fail.
    for (QAction *a : window.reportsMenu()->actions())
        if (a->text() == "Legea 226 / 2021")
            law = a;
    ASSERT_TRUE(law);
    law->trigger();
    EXPECT_EQ(opened, QStringList({QDir(folder).filePath("L226.pdf")}));
}

}  // namespace
