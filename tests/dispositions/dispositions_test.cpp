// The separate dispositions: which applications each entry prints and in what order, what every
// placeholder becomes, and what happens when the template or the disk fails. Read back with unrtf.

#include "reports/dispositions/dispositions.h"

#include "dispositions_test_support.h"

#include "core/dbf/sql_database.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Calls the writer directly, with templates from data and documents going to temp. write() hands
// back the raw outcome for the tests of failures; written() expects success and returns the
// document as plain text.
struct SeparateDispositions : DispositionsFixture, ::testing::Test {
    void SetUp() override
    {
        if (!haveUnrtf())
            GTEST_SKIP() << "unrtf is not installed";
    }
    DispositionOutcome write(DispositionKind kind, qint64 first, qint64 last, QDate aidStart = QDate(2026, 12, 1))
    {
        return writeSeparateDispositions(*store, office, kDocumentMonth, {kind, first, last, aidStart}, data, temp);
    }
    QString written(DispositionKind kind, qint64 first, qint64 last)
    {
        const DispositionOutcome done = write(kind, first, last);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
        return rtfText(done.path);
    }
};

// The names of all ten applications the next test adds, so that each case can also prove which of
// them were not printed.
const QStringList kMonthNames = {"ANA UNU", "BOGDAN DOI", "CARMEN ZECE", "DAN TREI", "ELENA FARA", "FLORIN ZERO",
                                 "GHEORGHE MODIF", "HORIA RESPINS", "IOANA ALTALUNA", "JENI CINCI"};

// Both ends of the range belong to it: 3..3 prints the applications with number 3.
struct RangeCase {
    DispositionKind kind;
    qint64 first, last;
    QStringList expected;  // in printing order; empty: nothing to print
};

TEST_F(SeparateDispositions, EachEntryPrintsItsApplicationsOfTheRangeInNumberOrder)
{
    add({.key = 1, .name = "ANA UNU", .number = "1"});
    add({.key = 2, .name = "BOGDAN DOI", .number = "2"});
    add({.key = 3, .name = "CARMEN ZECE", .number = "10"});
    add({.key = 4, .name = "DAN TREI", .number = "3"});
    // An empty number and "0" both count as 0, so the range 0..0 finds this application and the
    // next one.
    add({.key = 5, .name = "ELENA FARA", .number = ""});
    add({.key = 6, .name = "FLORIN ZERO", .number = "0"});
    // Four applications share number 3 and differ in one property each: DAN TREI is a plain
    // establishment, this one a modification, the next one rejected and the last one from the
    // month before, which no case may print.
    add({.key = 7, .name = "GHEORGHE MODIF", .number = "3", .modification = "X"});
    add({.key = 8, .name = "HORIA RESPINS", .number = "3", .status = "RESPINS", .reason = "Venitul depaseste limita"});
    add({.key = 9, .name = "IOANA ALTALUNA", .number = "3", .month = kDocumentMonth - 1});
    // An empty status is printed among the rejections, not among the establishments: 1..10 gives
    // JENI CINCI after HORIA RESPINS, since 5 comes after 3.
    add({.key = 10, .name = "JENI CINCI", .number = "5", .status = ""});

    const RangeCase cases[] = {
        {DispositionKind::Establishment, 3, 3, {"DAN TREI"}},
        {DispositionKind::Establishment, 0, 0, {"ELENA FARA", "FLORIN ZERO"}},
        // As numbers: 10 comes after 3, not between 1 and 2.
        {DispositionKind::Establishment, 1, 10, {"ANA UNU", "BOGDAN DOI", "DAN TREI", "CARMEN ZECE"}},
        {DispositionKind::Modification, 1, 10, {"GHEORGHE MODIF"}},
        {DispositionKind::Modification, 4, 9, {}},
        {DispositionKind::Rejection, 3, 3, {"HORIA RESPINS"}},
        {DispositionKind::Rejection, 1, 10, {"HORIA RESPINS", "JENI CINCI"}},
        {DispositionKind::Rejection, 0, 0, {}},
    };
    for (const RangeCase &c : cases) {
        // Adds the kind and range to each failure message, since all the cases fail on the same
        // lines.
        SCOPED_TRACE(QStringLiteral("kind %1, %2..%3").arg(int(c.kind)).arg(c.first).arg(c.last).toStdString());
        const DispositionOutcome done = write(c.kind, c.first, c.last);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(done.status, DispositionOutcome::NothingToPrint);
            EXPECT_EQ(done.title, "Listare dispozitii");
            EXPECT_EQ(done.message, QStringLiteral("\rNu exista nici un numar de dipozitie in intervalul %1 - %2 !")
                                        .arg(c.first)
                                        .arg(c.last));
            // With nothing printed there is no document to read back, so the checks below do not
            // apply.
            continue;
        }
        ASSERT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
        EXPECT_EQ(done.count, c.expected.size());
        const QString text = rtfText(done.path);
        // Starting at -1 lets a name at position 0 pass, while a missing name, for which indexOf
        // gives -1, fails the same comparison as one that is out of order.
        qsizetype at = -1;
        for (const QString &name : c.expected) {
            const qsizetype found = text.indexOf(name);
            EXPECT_GT(found, at) << name.toStdString() << " missing or out of order";
            at = found;
        }
        for (const QString &name : kMonthNames) {
            if (!c.expected.contains(name)) {
                EXPECT_FALSE(text.contains(name)) << name.toStdString() << " printed by mistake";
            }
        }
        EXPECT_EQ(text.count(QStringLiteral("DISPOZI")), c.expected.size());  // one heading per page
        // An empty list means that no placeholder of the template was left unfilled.
        EXPECT_EQ(placeholdersIn(text), QStringList());
    }
}

TEST_F(SeparateDispositions, EstablishmentPrintsThePersonTheAmountsAndTheOffice)
{
    add({.key = 1, .name = "MIHAI GAZ", .number = "12", .cnp = "1790101123456", .percent = "80", .gas = "45.5"});
    const QString text = written(DispositionKind::Establishment, 12, 12);
    for (const char *expected : {"ORASUL VALEA MARE", "Primarul orasului VALEA MARE", "Nr. 12 din 20.11.2026",
                                 "nr. 1/03.11.2026", "domnului MIHAI GAZ", "CNP 1790101123456",
                                 "STR. LUNGA NR. 7, SATU NOU", "lit. c", "data de 01.12.2026", "80 %", "254.325 lei",
                                 "312.80 lei", "POPESCU ION", "SECRETARU DAN"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
    // The gas supplement is marked with its amount; the others, not granted, are not printed.
    EXPECT_TRUE(text.contains(QStringLiteral("X\tGaze naturale\t45.5"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Combustibili solizi"))) << text.toStdString();
    // A total of 1250.50 lei prints as the referat prints it: halves up.
    EXPECT_TRUE(text.contains(QStringLiteral("1251 lei"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\t5\n")));  // months
    EXPECT_EQ(placeholdersIn(text), QStringList());
}

TEST_F(SeparateDispositions, UnnumberedWomanWithAPercentageOfNoBracket)
{
    // The first digit of the CNP chooses the form of address: 2 gives doamnei here, while 1 and 5
    // give domnului in the other tests. A percentage of 55 leads to letter j, one of 80 to letter
    // c, and number 0 prints as a row of dots to be filled in by hand.
    add({.key = 1, .name = "MARIA FARA", .number = "0", .cnp = "2800101123456", .percent = "55"});
    const QString text = written(DispositionKind::Establishment, 0, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Nr. .......... din 20.11.2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("doamnei MARIA FARA")));
    EXPECT_TRUE(text.contains(QStringLiteral("lit. j")));
    EXPECT_FALSE(text.contains(QStringLiteral("domnului")));
}

TEST_F(SeparateDispositions, RejectionPrintsTheReason)
{
    // Both applications have number 4, so the range cannot tell them apart; the status alone
    // decides which one is printed.
    add({.key = 1, .name = "ANA APROBATA", .number = "4"});
    add({.key = 2, .name = "HORIA RESPINS", .number = "4", .status = "RESPINS",
         .reason = "Venitul pe membru de familie depaseste limita"});
    const QString text = written(DispositionKind::Rejection, 4, 4);
    EXPECT_TRUE(text.contains(QStringLiteral("Motivul respingerii: Venitul pe membru de familie depaseste limita.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HORIA RESPINS")));
    EXPECT_FALSE(text.contains(QStringLiteral("ANA APROBATA")));
}

// How the locality type reaches a template that writes its placeholders in either case.
TEST_F(SeparateDispositions, LocalityTypeAndBracketLetterKeepTheCaseTheTemplateAsksFor)
{
    add({.key = 1, .name = "ION POP", .number = "1", .cnp = "5010101123456", .percent = "80"});
    // Replaces the establishment template in the data folder with a single line, so that the
    // results can be compared as one exact string. Each placeholder stands there twice, in mixed
    // case and in capitals.
    QFile custom(QDir(data).filePath("Stabilire.rtf"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly | QIODevice::Truncate));
    custom.write("{\\rtf1\\ansi\\deff0\r\n\\pard [TipLoc]|[TIPLOC]|[Locart]|[LOCART]|[Litera]|[LITERA]|[Dlui]|[DLUI]\\par\r\n}\r\n");
    custom.close();
    // The locality type comes out in capitals for both spellings, whereas the other three follow
    // the case of their placeholder. The blank before the bar in "comunei |" is part of the value
    // that [Locart] gives.
    const struct {
        int kind;
        const char *expected;
    } cases[] = {
        {0, "COMUNA|COMUNA|comunei |COMUNEI |c|C|domnului|DOMNULUI"},
        {1, "ORASUL|ORASUL|orasului |ORASULUI |c|C|domnului|DOMNULUI"},
        {2, "MUNICIPIUL|MUNICIPIUL|municipiului |MUNICIPIULUI |c|C|domnului|DOMNULUI"},
    };
    for (const auto &c : cases) {
        // The office is passed to the writer anew on each call, so the changed kind takes effect
        // with the next document.
        office.localityKind = c.kind;
        EXPECT_TRUE(written(DispositionKind::Establishment, 1, 1).contains(QString::fromLatin1(c.expected)))
            << c.expected;
    }
}

TEST_F(SeparateDispositions, MissingTemplateIsToldAndNothingIsWritten)
{
    add({.key = 1, .name = "ION POP", .number = "1"});
    const QString path = QDir(data).filePath("Modificare.rtf");
    // An application that matches the request is needed, so that the missing template is the one
    // reason for printing nothing.
    add({.key = 2, .name = "ANA MODIF", .number = "1", .modification = "X"});
    // The removal has to succeed: it proves that the template was there and that its absence is
    // what the outcome reports.
    ASSERT_TRUE(QFile::remove(path));
    const DispositionOutcome done = write(DispositionKind::Modification, 1, 1);
    EXPECT_EQ(done.status, DispositionOutcome::MissingTemplate);
    EXPECT_EQ(done.title, "Listare Dispozitii");
    EXPECT_EQ(done.message, "Nu exista modelul " + QDir::toNativeSeparators(path) + "!");
    EXPECT_TRUE(QDir(temp).entryList({"Dispozitie*"}).isEmpty());
}

// All 100 names are held by other documents (a folder with a document in it cannot be deleted):
// the dispositions go nowhere, every document stays as it was and the user is told.
TEST_F(SeparateDispositions, NoFreeNameWritesOverNothing)
{
    add({.key = 1, .name = "ION POP", .number = "1"});
    for (int n = 0; n < 100; ++n) {
        const QString held = QDir(temp).filePath(QStringLiteral("Dispozitie%1.rtf").arg(n));
        ASSERT_TRUE(QDir().mkpath(held));
        QFile document(QDir(held).filePath("document.rtf"));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        // Each document contains its own number, so the final check notices one that was
        // overwritten or swapped with another.
        document.write("{\\rtf1 another document " + QByteArray::number(n) + "}");
    }
    const QStringList before = filesIn(temp);
    const DispositionOutcome done = write(DispositionKind::Establishment, 1, 1);
    EXPECT_EQ(done.status, DispositionOutcome::CannotWrite);
    EXPECT_TRUE(done.message.startsWith("Nu pot scrie pe harddisk!")) << done.message.toStdString();
    EXPECT_TRUE(done.path.isEmpty());
    // The list shows that nothing was added or removed; the loop after it reads the contents,
    // which a list of names would not show to have changed.
    EXPECT_EQ(filesIn(temp), before);
    for (int n = 0; n < 100; ++n) {
        QFile document(QDir(temp).filePath(QStringLiteral("Dispozitie%1.rtf/document.rtf").arg(n)));
        ASSERT_TRUE(document.open(QIODevice::ReadOnly));
        EXPECT_EQ(document.readAll(), "{\\rtf1 another document " + QByteArray::number(n) + "}");
    }
}

// A disk that fills up half way: the failure is told and no half document is left as a disposition.
TEST_F(SeparateDispositions, FullDiskLeavesNoHalfDocument)
{
    // Declared before the unmount guard and so destroyed after it: the folder can be removed only
    // once nothing is mounted on it.
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()});
    // Mounting needs rights that not every machine gives the tests. waitForFinished also returns
    // false when the command cannot be started at all, so both cases skip the test.
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // Created once the mount has succeeded. Its destructor unmounts however the test ends, by a
    // failed check as well.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{mountPoint.path()};

    // One transaction for all the rows saves a commit for each. The sixty dispositions are there
    // to outgrow the 64 KB of the small disk while the document is being written.
    store->db().transaction([&] {
        for (int k = 1; k <= 60; ++k)
            add({.key = k, .name = QStringLiteral("TITULAR %1").arg(k), .number = QString::number(k)});
    });
    // Called directly because the fixture's write() always puts the document in temp, not on the
    // small disk.
    const DispositionOutcome done = writeSeparateDispositions(
        *store, office, kDocumentMonth, {DispositionKind::Establishment, 1, 60, QDate(2026, 12, 1)}, data,
        mountPoint.path());
    EXPECT_EQ(done.status, DispositionOutcome::CannotWrite);
    EXPECT_TRUE(done.message.startsWith("Nu pot scrie pe harddisk!")) << done.message.toStdString();
    // Looks for files by the start of the name, so a partly written document would be found
    // whatever number it had been given.
    EXPECT_TRUE(QDir(mountPoint.path()).entryList({"Dispozitie*"}, QDir::Files).isEmpty())
        << filesIn(mountPoint.path()).join(' ').toStdString();
}

}  // namespace
