// The unique disposition: the text of sheet 1 with the counts and the dialog's texts, the holders
// of the heating aid in annex 1 and of the supplements in annex 2, read back with xlrd.

#include "reports/dispositions/dispositions.h"

#include "dispositions_test_support.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Checks the unique disposition from database rows to finished workbook. A test adds applications,
// may change the shared request, and calls write(); the outcome gives a status, a count and a
// path, and the workbook at that path is read back with an independent reader. Sheet 0 holds the
// text, sheet 1 the heating aid holders and sheet 2 the supplement holders, so one application can
// appear in both annexes, in one or in none.
struct UniqueDisposition : DispositionsFixture, ::testing::Test {
    // In order: disposition number, start of the aid, heating period, payment date and court. The
    // expected texts below repeat these values.
    UniqueDispositionRequest request{"7", QDate(2026, 12, 1), "noiembrie 2026 - martie 2027", "25.12.2026", "ARGES"};

    DispositionOutcome write(const QString &outputFolder = {})
    {
        return writeUniqueDisposition(*store, office, kDocumentMonth, request, data, temp, outputFolder);
    }
};

TEST_F(UniqueDisposition, FillsTheTextAndBothAnnexes)
{
    // BIANCA is added before ANA and has the lower application number, so the order ANA, BIANCA in
    // annex 1 can only come from sorting by name.
    add({.key = 1, .name = "BIANCA BRAD", .number = "7", .percent = "100", .applicationNumber = 11});
    add({.key = 2, .name = "ANA ALBU", .number = "7", .percent = "80", .gas = "45.5", .applicationNumber = 15});
    // No heating aid but 20.99 for wood: CORNEL belongs in annex 2 only, and his application
    // number 30 must not stretch the range 11 to 15.
    add({.key = 3, .name = "CORNEL CRIN", .number = "7", .withAid = "", .percent = "0", .wood = "20.99",
         .applicationNumber = 30});
    // This row and the next three must be left out, one reason apiece: a modification, another
    // disposition number, a rejection and an earlier month. Their application numbers 40, 5, 2 and
    // 1 all lie outside 11 to 15, so counting one by mistake would show in the text as well.
    add({.key = 4, .name = "DAN MODIF", .number = "7", .modification = "X", .applicationNumber = 40});
    add({.key = 5, .name = "EMIL ALTUL", .number = "8", .gas = "45.5", .applicationNumber = 5});
    add({.key = 6, .name = "FANE RESPINS", .number = "7", .status = "RESPINS", .applicationNumber = 2});
    add({.key = 7, .name = "GICA LUNA TRECUTA", .number = "7", .month = kDocumentMonth - 1, .applicationNumber = 1});

    const DispositionOutcome done = write();
    ASSERT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
    // The count is that of the annex 1 holders, BIANCA and ANA, not of the three applications on
    // the disposition.
    EXPECT_EQ(done.count, 2);
    const QJsonObject book = readXls(done.path);

    const QJsonObject text = sheetOf(book, 0);
    EXPECT_EQ(text.value("name").toString(), "Dispozitie");
    const QString all = sheetText(text);
    // The date 20.11.2026 is the default disposition date of the rows, not part of the request.
    for (const char *expected : {"JUDETUL ARGES", "ORASUL VALEA MARE", "DISPOZITIA Nr. 7 din 20.11.2026",
                                 "pentru perioada noiembrie 2026 - martie 2027"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(expected))) << expected << "\n" << all.toStdString();
    // Application numbers 11 to 15 with heating aid (CORNEL CRIN has none), two with supplements.
    EXPECT_TRUE(all.contains("noiembrie 2026: cererile de ajutor pentru incalzirea locuintei cu numerele de la 11"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("la 15, in numar de 2, si cererile de supliment pentru energie, in numar de 2,"));
    EXPECT_TRUE(all.contains("Incepand cu data de 01.12.2026"));
    EXPECT_TRUE(all.contains("cel mult 5 luni, unui numar de 2 titulari"));
    EXPECT_TRUE(all.contains("la data de 25.12.2026."));
    EXPECT_TRUE(all.contains("Tribunalului ARGES,"));
    EXPECT_EQ(cellText(text, 45, 1), "POPESCU ION");
    EXPECT_EQ(cellText(text, 45, 2), "SECRETARU DAN");

    const QJsonObject annex1 = sheetOf(book, 1);
    EXPECT_EQ(cellText(annex1, 1, 1), "Anexa nr. 1 la Dispozitia nr. 7 din 20.11.2026");
    // The maximum value is stored as "312.80" but read back as a number, so cellText() gives
    // 312.8. The address joins the locality and the street, and the ninth column stays blank.
    const QStringList row5 = {"1", "ANA ALBU", "2800101123456", "loc.SATU NOU, STR. LUNGA NR. 7", "3", "80", "312.8", "5", ""};
    const QStringList row6 = {"2", "BIANCA BRAD", "2800101123456", "loc.SATU NOU, STR. LUNGA NR. 7", "3", "100", "312.8", "5", ""};
    for (int c = 1; c <= 9; ++c) {
        // Sheet columns count from 1 and the list from 0, hence the c - 1.
        EXPECT_EQ(cellText(annex1, 5, c), row5[c - 1]) << "annex 1 row 5 column " << c;
        EXPECT_EQ(cellText(annex1, 6, c), row6[c - 1]) << "annex 1 row 6 column " << c;
    }
    // The totals row moves with the number of holders: two of them fill rows 5 and 6, so the total
    // lands in row 7.
    EXPECT_EQ(cellText(annex1, 7, 4), "TOTAL");
    // The sum starts one row above the first holder and must stretch to the last one, row 6.
    EXPECT_EQ(formulaOf(annex1, 7, 5), "SUM(E4:E6)");
    EXPECT_EQ(cellText(annex1, 10, 2), "IONESCU MARIA");

    const QJsonObject annex2 = sheetOf(book, 2);
    EXPECT_EQ(cellText(annex2, 1, 1), "Anexa nr. 2 la Dispozitia nr. 7 din 20.11.2026");
    // Annex 2 starts its holders one row lower than annex 1, in row 6, so its totals are in row 8
    // and its sum ends at F7.
    EXPECT_EQ(cellText(annex2, 6, 2), "ANA ALBU");
    EXPECT_EQ(cellText(annex2, 6, 7), "45.5");
    EXPECT_EQ(cellText(annex2, 7, 2), "CORNEL CRIN");
    // Wood is in column 6 and gas in column 7: CORNEL's 20.99 and ANA's 45.5 land in different
    // columns.
    EXPECT_EQ(cellText(annex2, 7, 6), "20.99");
    EXPECT_EQ(cellText(annex2, 8, 2), "");  // the totals row follows the two holders
    EXPECT_EQ(formulaOf(annex2, 8, 6), "SUM(F5:F7)");
    EXPECT_EQ(cellText(annex2, 11, 2), "IONESCU MARIA");

    // Checks all three sheets for leftovers of the template, placeholders or '#', and for the four
    // people who were left out.
    for (int s = 0; s < 3; ++s) {
        const QString sheetAll = sheetText(sheetOf(book, s));
        EXPECT_EQ(placeholdersIn(sheetAll), QStringList()) << "sheet " << s;
        EXPECT_FALSE(sheetAll.contains(u'#')) << "sheet " << s;
        for (const char *never : {"DAN MODIF", "EMIL ALTUL", "FANE RESPINS", "GICA LUNA TRECUTA"})
            EXPECT_FALSE(sheetAll.contains(QString::fromLatin1(never))) << never << " on sheet " << s;
    }
}

TEST_F(UniqueDisposition, BothAnnexesListTheNamesInRomanianOrder)
{
    // stored in code page 1250, whose bytes put Ş (0xAA) and Ţ (0xDE) after Z and Ă, Î before them
    const char *const entered[] = {"ZAHARIA ION", "ŞERBAN ANA", "SAVA DAN", "ŢUCA MIHAI", "TOMA ELENA",
                                   "ĂLBU RODICA", "ANDREI POP", "ÎNCEPUTU VASILE"};
    int key = 0;
    for (const char *name : entered) {
        ++key;
        add({.key = key, .name = QString::fromUtf8(name), .number = "7", .percent = "80", .gas = "45.5",
             .applicationNumber = key});
    }
    const DispositionOutcome done = write();
    ASSERT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
    const QJsonObject book = readXls(done.path);
    const QStringList expected = {"ANDREI POP", "ĂLBU RODICA", "ÎNCEPUTU VASILE", "SAVA DAN",
                                  "ŞERBAN ANA", "TOMA ELENA", "ŢUCA MIHAI", "ZAHARIA ION"};
    const struct {
        int sheet, firstRow;
    } annexes[] = {{1, 5}, {2, 6}};
    for (const auto &annex : annexes) {
        QStringList names;
        for (int r = 0; r < expected.size(); ++r)
            names << cellText(sheetOf(book, annex.sheet), annex.firstRow + r, 2);
        EXPECT_EQ(names, expected) << "annex " << annex.sheet;
    }
}

TEST_F(UniqueDisposition, NoneWithHeatingAidGivesAnEmptyAnnex1)
{
    // write() reads the request when called, so changing the number here is enough to ask for
    // another disposition.
    request.number = "9";
    add({.key = 1, .name = "ANA ALBU", .number = "9", .withAid = "", .percent = "0", .wood = "20.99"});
    add({.key = 2, .name = "BIANCA BRAD", .number = "9", .withAid = "", .percent = "0", .gas = "45.5"});
    const DispositionOutcome done = write();
    ASSERT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
    // Zero holders of heating aid is still a written disposition, because the two supplements give
    // it something to print.
    EXPECT_EQ(done.count, 0);
    const QJsonObject book = readXls(done.path);
    const QString all = sheetText(sheetOf(book, 0));
    EXPECT_TRUE(all.contains("in numar de 0, si cererile de supliment pentru energie, in numar de 2,")) << all.toStdString();
    EXPECT_TRUE(all.contains("unui numar de 0 titulari"));
    // The dates come from the disposition's applications even without an annex 1 row.
    EXPECT_TRUE(all.contains("DISPOZITIA Nr. 9 din 20.11.2026"));
    EXPECT_TRUE(all.contains("noiembrie 2026:"));
    // The holder row stays in the sheet but must be blank, while the heading above it is still
    // filled in.
    const QJsonObject annex1 = sheetOf(book, 1);
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(cellText(annex1, 5, c), "") << "the emptied template row, column " << c;
    EXPECT_EQ(cellText(annex1, 1, 1), "Anexa nr. 1 la Dispozitia nr. 9 din 20.11.2026");
    const QJsonObject annex2 = sheetOf(book, 2);
    EXPECT_EQ(cellText(annex2, 6, 2), "ANA ALBU");
    EXPECT_EQ(cellText(annex2, 7, 2), "BIANCA BRAD");
    EXPECT_EQ(placeholdersIn(sheetText(annex1)), QStringList());
}

TEST_F(UniqueDisposition, ANumberWithoutApprovedApplicationsIsRefused)
{
    // Both rows carry the requested number 7, so the refusal comes from the modification mark and
    // the status, not from an unknown number.
    add({.key = 1, .name = "ANA ALBU", .number = "7", .modification = "X"});
    add({.key = 2, .name = "BIANCA BRAD", .number = "7", .status = "RESPINS"});
    const DispositionOutcome done = write();
    EXPECT_EQ(done.status, DispositionOutcome::NothingToPrint);
    EXPECT_EQ(done.title, "Listare Dispozitie Unica");
    EXPECT_EQ(done.message, "\rNu exista Dipozitia Aprobata cu nr.7 !");
    // A refusal must not leave a half-made workbook in the working folder.
    EXPECT_TRUE(QDir(temp + "/TmpL226").entryList({"*.xls"}).isEmpty());
}

TEST_F(UniqueDisposition, MissingTemplateIsTold)
{
    // With an approved application present, the missing template is the only reason left to fail.
    add({.key = 1, .name = "ANA ALBU", .number = "7"});
    const QString path = QDir(data).filePath("StabilireU.xls");
    ASSERT_TRUE(QFile::remove(path));
    const DispositionOutcome done = write();
    EXPECT_EQ(done.status, DispositionOutcome::MissingTemplate);
    EXPECT_EQ(done.message, "Nu exista modelul " + QDir::toNativeSeparators(path) + "!");
}

TEST_F(UniqueDisposition, AnOutputFolderReceivesTheWorkbookByItsNumber)
{
    add({.key = 1, .name = "ANA ALBU", .number = "7"});
    // The test does not create this folder, so writing has to do it.
    const QString out = root.filePath("iesire");
    const DispositionOutcome done = write(out);
    ASSERT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
    // The name is built from the request's number: 7 gives DispozitieUnica7.xls.
    EXPECT_EQ(done.path, QDir(out).filePath("DispozitieUnica7.xls"));
    // Reading the file at its new place shows that a complete workbook arrived, not just a name.
    EXPECT_EQ(cellText(sheetOf(readXls(done.path), 1), 5, 2), "ANA ALBU");
    EXPECT_TRUE(QDir(temp + "/TmpL226").entryList({"*.xls"}).isEmpty());  // moved, not copied
}

}  // namespace
