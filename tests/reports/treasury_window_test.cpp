// The main window's "Raport Trezorerie - Suplimente Lemne" and "Format E-On Gaz Tg.Mures": the
// windows asked in their order, the E.ON dialog refusing a locality without a postal code and
// keeping the codes, the folders made and the final messages.

#include "core/dbf/sql_database.h"
#include "core/dialogs/progress_window.h"
#include "core/text/clock.h"
#include "reports/payment_statement/payment_statement_dialog.h"
#include "reports/suppliers/eon_dialog.h"
#include "reports/treasury/treasury_dialog.h"
#include "ui/main_window.h"

#include "../dialogs/modal_helper.h"
#include "../windows/session_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {

QAction *menuAction(TForm3 &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

void chooseFolder(const QString &folder, QString *title)
{
    whenModal<QFileDialog>([folder, title](QFileDialog *dialog) {
        *title = dialog->windowTitle();
        dialog->setDirectory(folder);
        static_cast<QDialog *>(dialog)->accept();
    });
}

class ReportWindowsTest : public ::testing::Test {
protected:
    ReportWindowsTest()
    {
        f.office.uatName = QStringLiteral("ALBESTI");
        f.office.county = QStringLiteral("ALBA");
        f.office.countyCode = QStringLiteral("1");
        f.office.fiscalCode = QStringLiteral("4562198");
        const QDate today = clock::today();
        f.session->setWorkMonth(QStringLiteral("%1.%2").arg(today.month(), 2, 10, QChar(u'0')).arg(today.year()));
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, STATUT, SUMAL, FURNG, SUMAG) "
                                          "VALUES (1, ?, 'POP ION', '1800101123456', 'ALBESTI', 'APROBAT', 300, 'EON', 60)"),
                           {f.session->workMonthKey()});
    }
    SessionFixture f;
    QTemporaryDir out;
};

}  // namespace

TEST_F(ReportWindowsTest, TreasuryAsksDateSelectionAndFolderThenWritesTheFourFiles)
{
    TForm3 window(*f.session);
    QStringList opened;
    window.openDocument = [&opened](const QString &path) { opened << path; return true; };
    QAction *action = menuAction(window, QStringLiteral("Raport Trezorerie - Suplimente Lemne"));
    ASSERT_TRUE(action);
    const QDate transfer = clock::today().addDays(1);
    QString folderTitle, selectionTitle;
    whenModal<TRTrez>([&](TRTrez *dialog) {
        EXPECT_EQ(dialog->findChild<QDateEdit *>(QStringLiteral("DataVirarii"))->date(), clock::today());
        dialog->findChild<QDateEdit *>(QStringLiteral("DataVirarii"))->setDate(transfer);
        whenModal<TTipStatF>([&](TTipStatF *selection) {
            selectionTitle = selection->windowTitle();
            chooseFolder(out.path(), &folderTitle);
            QTest::mouseClick(selection->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BitBtn4")), Qt::LeftButton);
    });
    action->trigger();
    EXPECT_EQ(selectionTitle, QStringLiteral("Selectare cereri"));
    EXPECT_EQ(folderTitle, QStringLiteral("Unde punem Raportarea?"));
    const QString folder = out.filePath(QStringLiteral("Termica_Trezorerie"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << f.lastText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(treasuryTableName(f.office, transfer))));
    EXPECT_EQ(f.settings->ReadSetting(QStringLiteral("CONST"), QStringLiteral("DATAV")), transfer.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_FALSE(dialogs::TContor::instance().isVisible());
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_TRUE(f.messages.isEmpty()) << f.lastText().toStdString();

    // an existing folder: Nu keeps the window open with nothing written
    f.messages.clear();
    f.answer = dialogs::Nu;
    const QFileInfo before(QDir(folder).filePath(treasuryTableName(f.office, transfer)));
    whenModal<TRTrez>([&](TRTrez *dialog) {
        whenModal<TTipStatF>([&](TTipStatF *selection) {
            chooseFolder(out.path(), &folderTitle);
            QTest::mouseClick(selection->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BitBtn4")), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    action->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Raport Trezorerie"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(folder) + QStringLiteral(" exista!\rIl inlocuim?"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
}

TEST_F(ReportWindowsTest, EonDialogWantsEveryPostalCodeAndTheMessageCountsTheRows)
{
    TForm3 window(*f.session);
    QStringList opened;
    window.openDocument = [&opened](const QString &path) { opened << path; return true; };
    QAction *action = menuAction(window, QStringLiteral("Format E-On Gaz Tg.Mures"));
    ASSERT_TRUE(action);
    QString folderTitle;
    whenModal<TSelEON>([&](TSelEON *dialog) {
        auto *suppliers = dialog->findChild<QComboBox *>(QStringLiteral("FurnG"));
        auto *codes = dialog->findChild<QTableWidget *>(QStringLiteral("CodP"));
        auto *memo = dialog->findChild<QPushButton *>(QStringLiteral("MemoBut"));
        EXPECT_EQ(suppliers->count(), 1);
        EXPECT_EQ(suppliers->currentIndex(), -1);
        QTest::mouseClick(memo, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "nothing chosen";
        suppliers->setCurrentIndex(0);
        ASSERT_EQ(codes->rowCount(), 1);
        EXPECT_EQ(codes->item(0, 0)->text(), QStringLiteral("ALBESTI"));
        EXPECT_FALSE(codes->item(0, 0)->flags() & Qt::ItemIsEditable);
        QTest::mouseClick(memo, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "no postal code";
        codes->item(0, 1)->setText(QStringLiteral("517010"));
        chooseFolder(out.path(), &folderTitle);
        QTest::mouseClick(memo, Qt::LeftButton);
    });
    action->trigger();
    EXPECT_EQ(folderTitle, QStringLiteral("Alegeti directorul unde punem Raportul E-On"));
    EXPECT_EQ(f.settings->ReadSetting(QStringLiteral("CODURIP"), QStringLiteral("ALBESTI")), QStringLiteral("517010"));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Raport E-On Gaz"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rRaportul a fost creat!\rSuplimente_Gaz.xlsx: 1 randuri\rSuplimente_Electrica.xlsx: 0 randuri"
                                                 "\rAmbele fisiere (gaz si electrica) cauta furnizorul \"EON\"."));
    EXPECT_EQ(QDir(out.filePath(QStringLiteral("EON_TERMICA_RAPORT"))).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(opened, QStringList{out.filePath(QStringLiteral("EON_TERMICA_RAPORT"))});
}
