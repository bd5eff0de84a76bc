// The documents' values and files, checked without any window: the placeholders' values and
// formats, the inquiry file names, the referats' page breaks, the persons table read back by
// dbfread, and a conversion by LibreOffice where it is installed.

#include "reports/application_documents/application_documents.h"

#include "core/dbf/sql_database.h"
#include "documents_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Names are compared with their letter case. A name that is absent or given twice records a
// failure, and the test continues with an empty string or the first value. For a placeholder that
// may repeat, such as [Membru] with several members, collect the values in a loop instead.
QString valueOf(const DocumentPairs &pairs, const QString &name)
{
    QStringList found;
    for (const auto &[n, v] : pairs)
        if (n == name)
            found << v;
    EXPECT_EQ(found.size(), 1) << name.toStdString();
    return found.value(0);
}

// `key` is the record's key, not the application number: the row {1, 12, ...} is loaded with 1. A
// missing record fails the expectation and gives default facts, so the test goes on without
// reading an empty optional.
ApplicationFacts loaded(DocumentsFixture &f, qint64 key)
{
    const auto a = readApplication(*f.store, key);
    EXPECT_TRUE(a.has_value());
    return a.value_or(ApplicationFacts{});
}

}  // namespace

TEST(ApplicationDocuments, DerivedValuesOfTheApplicant)
{
    const struct {
        QString full, surname, first;
    } names[] = {{"POPESCU ION VASILE", "POPESCU", "ION VASILE"}, {"POPESCU", "POPESCU", ""}, {"", "", ""}};
    for (const auto &n : names) {
        EXPECT_EQ(splitApplicantName(n.full).surname, n.surname);
        EXPECT_EQ(splitApplicantName(n.full).firstName, n.first);
    }
    // residents (7) and foreigners (9) are men as the CNP check reads them, not "doamnei"
    for (const char *cnp : {"1800101123456", "5010101123456", "7800101123456", "9800101123456", " 7"})
        EXPECT_TRUE(isMaleCnp(QString::fromLatin1(cnp))) << cnp;
    for (const char *cnp : {"2800101123456", "6", "8", "", "3", "4"})
        EXPECT_FALSE(isMaleCnp(QString::fromLatin1(cnp))) << cnp;
    EXPECT_EQ(domicileOf("  STR. A 1 ", " SAT B "), "STR. A 1, SAT B");
    EXPECT_EQ(domicileOf("STR. A 1", "   "), "STR. A 1");
}

TEST(ApplicationDocuments, InquiryFileIsNamedOnlyByAPlainCnp)
{
    // The CNP becomes part of a file name, so outer spaces are trimmed and the rest must be plain.
    // The result is the data folder, "A", the CNP and ".rtf".
    const QString data = QStringLiteral("/data/folder");
    EXPECT_EQ(inquiryFilePath(data, " 1800101123456 "), "/data/folder/A1800101123456.rtf");
    // An empty path is the sign for refusal. Separators and ".." could lead out of the data
    // folder; "x y" shows that a space inside is refused although spaces around the number are
    // not.
    for (const char *cnp : {"", "   ", "../1800101123456", "18001/0112", "..", "1800\\0101", "x y"})
        EXPECT_TRUE(inquiryFilePath(data, QString::fromLatin1(cnp)).isEmpty()) << cnp;
}

TEST(ApplicationDocuments, AnInquiryFileNameIsNeverADeviceOfWindows)
{
    // "A" + "UX" would be AUX.rtf, which Windows takes for a device
    EXPECT_EQ(inquiryFilePath(QStringLiteral("/data/folder"), QStringLiteral("UX")), "/data/folder/_AUX.rtf");
    EXPECT_EQ(inquiryFilePath(QStringLiteral("/data/folder"), QStringLiteral("ux")), "/data/folder/_Aux.rtf");
}

TEST(ApplicationDocuments, PairsCarryTheValuesInTheirFormats)
{
    // The first row relies on the fixture's default amounts. The second gives its own: 35.50 as
    // the gas supplement and 250.49 as the total, chosen to show how each is brought to whole lei.
    DocumentsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    f.add({2, 13, "IONESCU ANA", "2800101123456", kDocumentMonth, "APROBAT", "35.50", "250.49"});
    const ApplicationFacts noGas = loaded(f, 1), withGas = loaded(f, 2);

    const DocumentPairs form = applicationFormPairs(noGas, f.office);
    EXPECT_EQ(valueOf(form, "[UAT]"), "VALEA MARE");
    EXPECT_EQ(valueOf(form, "[NUME]"), "POPESCU");
    EXPECT_EQ(valueOf(form, "[PRENUME]"), "ION");
    // Amounts have a point and two decimals whatever the locale of the machine; 617.25 is half of
    // 1234.50.
    EXPECT_EQ(valueOf(form, "[TVENIT]"), "1234.50");
    EXPECT_EQ(valueOf(form, "[VENITM]"), "617.25");
    EXPECT_EQ(valueOf(form, "[DATACERE]"), "03.11.2026");
    EXPECT_EQ(valueOf(form, "[AI]"), "X");
    EXPECT_EQ(valueOf(form, "[SU]"), "X");  // wood only
    EXPECT_EQ(valueOf(form, "[SL]"), "X");
    EXPECT_EQ(valueOf(form, "[SE]"), " ");
    // The same supplier goes to two placeholders in two forms, one with a leading space and one
    // without, so the pairs are not interchangeable.
    EXPECT_EQ(valueOf(form, "[FURNT]"), " TERMO SA");
    EXPECT_EQ(valueOf(form, "[FURNTI]"), "TERMO SA");
    // Without gas the box is blank but the text fields get a dash. Comparing with a QLatin1String
    // compares the characters; two plain char pointers would compare addresses.
    for (const char *gasField : {"[SG]", "[FURNG]", "[CODCLG]", "[PODG]"})
        EXPECT_EQ(valueOf(form, gasField), gasField == QLatin1String("[SG]") ? " " : "-") << gasField;
    // The second application asks for gas: the box is ticked and the three text fields get their
    // values, each with a leading space, in place of the dash.
    const DocumentPairs gasForm = applicationFormPairs(withGas, f.office);
    EXPECT_EQ(valueOf(gasForm, "[SG]"), "X");
    EXPECT_EQ(valueOf(gasForm, "[FURNG]"), " GAZFURN SA");
    EXPECT_EQ(valueOf(gasForm, "[CODCLG]"), " CG-777");
    EXPECT_EQ(valueOf(gasForm, "[PODG]"), " POD-G-9");

    // the applicant's own domicile, rooms, heating system and household
    EXPECT_EQ(valueOf(form, "[LOCALITATE]"), "SATU NOU");
    EXPECT_EQ(valueOf(form, "[ADRESA]"), "STR. LUNGA NR. 7");
    EXPECT_EQ(valueOf(form, "[HT]"), "X");  // the heating aid is asked
    EXPECT_EQ(valueOf(form, "[HG]"), " ");
    EXPECT_EQ(valueOf(form, "[HL]"), "X");
    // The heating box follows the same choice as [SG]: blank for the application without gas,
    // ticked for the one with it.
    EXPECT_EQ(valueOf(gasForm, "[HG]"), "X");
    EXPECT_EQ(valueOf(form, "[Membru]"), "-");  // none recorded: a dash, never the bare placeholder

    // The day is passed in, so [DATAAZI] can be checked against a fixed date and does not depend
    // on when the test runs.
    const DocumentPairs inquiry = inquiryPairs(noGas, f.office, QDate(2026, 12, 1));
    EXPECT_EQ(valueOf(inquiry, "[TITULAR]"), "POPESCU ION");  // once: twice would repeat its lines
    // The application number from the row, not its key, which is 1.
    EXPECT_EQ(valueOf(inquiry, "[NR_CERE]"), "12");
    EXPECT_EQ(valueOf(inquiry, "[DATAAZI]"), "01.12.2026");
    EXPECT_EQ(valueOf(inquiry, "[INTOCMIT]"), "IONESCU MARIA");

    // The two applicants differ in the first digit of the CNP, 1 and 2, and that selects the form
    // of address. The space at the end belongs to the value.
    const DocumentPairs man = referatPairs(noGas, f.office), woman = referatPairs(withGas, f.office);
    EXPECT_EQ(valueOf(man, "[Dlui]"), "domnului ");
    EXPECT_EQ(valueOf(woman, "[Dlui]"), "doamnei ");
    // Address and locality joined, the same two values that the application form shows separately
    // as [ADRESA] and [LOCALITATE].
    EXPECT_EQ(valueOf(man, "[Domiciliu]"), "STR. LUNGA NR. 7, SATU NOU");
    EXPECT_EQ(valueOf(man, "[SUMA]"), "60");
    EXPECT_EQ(valueOf(man, "[TOTAL]"), "251");    // 250.50, halves up
    EXPECT_EQ(valueOf(woman, "[TOTAL]"), "250");  // 250.49
    EXPECT_EQ(valueOf(man, "[TARIF]"), "254.32");
    EXPECT_EQ(valueOf(man, "[VALMAX]"), "312.80");
    EXPECT_EQ(valueOf(man, "[SUPL]"), "20");  // 20.99: the integer part
    // Supplements are cut, not rounded: 35.50 gives 35, where the rule used for [TOTAL] would give
    // 36.
    EXPECT_EQ(valueOf(woman, "[SUPG]"), "35");
    EXPECT_EQ(valueOf(man, "[SECRETAR]"), "SECRETARU DAN");
    EXPECT_EQ(valueOf(man, "[DIRECTOR]"), "DIRECTORU ANA");
    EXPECT_EQ(valueOf(man, "[JUDET]"), "ARGES");
    EXPECT_EQ(valueOf(man, "[LOCALIT]"), "VALEA MARE");
    // The worded pairs carry their unit, so the template needs only the placeholder. An amount
    // that was not asked for becomes a word instead of "0 lei", as [SUPGLEI] shows for the
    // application without gas.
    EXPECT_EQ(valueOf(man, "[PROCENT]"), "60 %");
    EXPECT_EQ(valueOf(man, "[TOTALLEI]"), "251 lei");
    EXPECT_EQ(valueOf(man, "[SUPLLEI]"), "20 lei");
    EXPECT_EQ(valueOf(man, "[SUPGLEI]"), "nesolicitat");
}

TEST(ApplicationDocuments, AnAidNotAskedIsAnEmptyBoxAndReadsAsNotAsked)
{
    DocumentsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    // Changed directly in the database, and before loaded(): the facts are read from the store at
    // that call. The row otherwise keeps the defaults with which the test above gets "X" in [AI]
    // and [HT].
    f.store->db().exec(QStringLiteral("UPDATE Cereri SET CUAJUT='', CUANTUM=0, TOTAL=0, VALMAX=0, NRCAM=3 WHERE NRCRT=1"));
    f.addMember(11, 1, QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("beneficiar"));
    f.addMember(12, 1, QStringLiteral("POPESCU ANA"), QStringLiteral("2800101123457"), QStringLiteral("sotie"));
    const ApplicationFacts a = loaded(f, 1);
    const DocumentPairs form = applicationFormPairs(a, f.office);
    EXPECT_EQ(valueOf(form, "[AI]"), " ");
    EXPECT_EQ(valueOf(form, "[HT]"), " ");
    EXPECT_EQ(valueOf(form, "[NRCAM]"), "3");
    // Each member gives its own [Membru] pair, so valueOf, which expects one, cannot be used here.
    // The list keeps the order of the pairs.
    QStringList members;
    for (const auto &[name, value] : form)
        if (name == QLatin1String("[Membru]"))
            members << value;
    // The lines are numbered from 1 within the application and do not show the record keys 11 and
    // 12. No income is given for either member, and it prints as 0.00.
    EXPECT_EQ(members, QStringList({"1. POPESCU ION, CNP 1800101123456, beneficiar, venit net 0.00 lei",
                                    "2. POPESCU ANA, CNP 2800101123457, sotie, venit net 0.00 lei"}));
    const DocumentPairs referat = referatPairs(a, f.office);
    // The UPDATE names no tariff, yet [TARIFLEI] must read "nesolicitat" too: its wording depends
    // on whether the aid is asked, not on a tariff of zero.
    for (const char *name : {"[PROCENT]", "[TARIFLEI]", "[VALMAXLEI]", "[TOTALLEI]", "[SUPGLEI]"})
        EXPECT_EQ(valueOf(referat, name), "nesolicitat") << name;
}

TEST(ApplicationDocuments, TheFullFormsFamilyTableAndRegistrationNumberComeFromTheApplication)
{
    DocumentsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    f.add({2, 0, "IONESCU ANA", "2800101123456"});
    f.addMember(11, 1, QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("beneficiar"));
    f.addMember(12, 1, QStringLiteral("POPESCU ANA"), QStringLiteral("2800101123457"), QStringLiteral("sotie"));
    f.store->db().exec(QStringLiteral("UPDATE Oameni SET VENIT=1234.5 WHERE NROM=12"));
    for (int k = 1; k <= 10; ++k)  // a household larger than the form's eight rows
        f.addMember(20 + k, 2, QStringLiteral("IONESCU COPIL %1").arg(k), QString(), QStringLiteral("fiu"));
    const DocumentPairs numbered = applicationFormPairs(loaded(f, 1), f.office);
    EXPECT_EQ(valueOf(numbered, "[NR_CERE]"), "12");
    const DocumentPairs large = applicationFormPairs(loaded(f, 2), f.office);
    // an application without a number yet keeps the dots for the office to write it in
    EXPECT_EQ(valueOf(large, "[NR_CERE]"), "");
    // the inquiry too: no "cererea nr. 0"
    EXPECT_EQ(valueOf(inquiryPairs(loaded(f, 2), f.office, QDate(2026, 12, 1)), "[NR_CERE]"), "");
    EXPECT_EQ(valueOf(inquiryPairs(loaded(f, 1), f.office, QDate(2026, 12, 1)), "[NR_CERE]"), "12");

    auto column = [](const DocumentPairs &pairs, const char *name) {
        QStringList values;
        for (const auto &[n, v] : pairs)
            if (n == QLatin1String(name))
                values << v;
        return values;
    };
    const QStringList blanks(6, QStringLiteral(" "));
    EXPECT_EQ(column(numbered, "[MNR]"), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(column(numbered, "[MNUME]"), QStringList({"POPESCU ION", "POPESCU ANA"}) + blanks);
    EXPECT_EQ(column(numbered, "[MCNP]"), QStringList({"1800101123456", "2800101123457"}) + blanks);
    EXPECT_EQ(column(numbered, "[MREL]"), QStringList({"beneficiar", "sotie"}) + blanks);
    EXPECT_EQ(column(numbered, "[MVENIT]"), QStringList({"0.00", "1234.50"}) + blanks);
    // every member has a row, however many
    EXPECT_EQ(column(large, "[MNR]").size(), 10);
    EXPECT_EQ(column(large, "[MNUME]").last(), "IONESCU COPIL 10");
    EXPECT_EQ(column(large, "[MNUME]").size(), column(large, "[MNR]").size());
}

TEST(ApplicationDocuments, ReferatsOfARangeAreOnePerApprovedApplicationWithPageBreaks)
{
    if (!haveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    DocumentsFixture f;
    // Number 14 is added before number 12, so the order of the result cannot come from the order
    // of insertion. The other rows each miss one condition: 13 is rejected, the second 13 belongs
    // to another month, and 30 lies outside the range.
    f.add({1, 14, "POPESCU ION", "1800101123456"});
    f.add({2, 12, "IONESCU ANA", "2800101123456"});
    f.add({3, 13, "RESPINSU VASILE", "1800101123457", kDocumentMonth, "RESPINS"});
    f.add({4, 13, "ALTALUNA VASILE", "1800101123458", MonthKey(u"10.2026")});
    f.add({5, 30, "DEPARTE VASILE", "1800101123459"});

    // Both ends belong to the range: 12 and 14 are asked for and both come back.
    const QList<ApplicationFacts> range = approvedInRange(*f.store, kDocumentMonth, 12, 14);
    // The size has to be right before the elements are read by index, hence ASSERT.
    ASSERT_EQ(range.size(), 2);
    EXPECT_EQ(range[0].number, 12);  // in number order
    EXPECT_EQ(range[1].number, 14);
    // 15 to 29 falls in the gap between the existing numbers 14 and 30; that gives an empty list.
    EXPECT_TRUE(approvedInRange(*f.store, kDocumentMonth, 15, 29).isEmpty());

    const QString dest = QDir(f.temp).filePath("Referate.rtf");
    QString error;
    ASSERT_TRUE(writeReferats(QDir(f.data).filePath("Referat.rtf"), dest, range, f.office, &error)) << error.toStdString();
    const QString text = rtfText(dest);
    ASSERT_FALSE(text.isEmpty()) << "unrtf could not read the referats";
    // The positions of the two names in the extracted text stand for the order of the referats.
    // indexOf gives -1 for a missing name, which the two checks below rule out before the
    // positions are used.
    const qsizetype first = text.indexOf("IONESCU ANA"), second = text.indexOf("POPESCU ION");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    // The test for >= 0 is needed, since -1 for a missing word would also be smaller than
    // `second`. The next check needs none: a position greater than `first` cannot be -1.
    EXPECT_TRUE(text.indexOf("doamnei") >= 0 && text.indexOf("doamnei") < second);
    EXPECT_GT(text.indexOf("domnului"), first);
    for (const char *expected : {"2800101123456", "1800101123456", "03.11.2026", "254.32", "312.80", "251",
                                 "STR. LUNGA NR. 7, SATU NOU", "ARGES", "SECRETARU DAN"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_FALSE(text.contains("RESPINSU"));
    EXPECT_FALSE(text.contains("ALTALUNA"));

    // One page break, between the two bodies, in the RTF itself.
    QFile file(dest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    // Counts the bytes "\page", so a longer control word that begins the same way would be counted
    // as well; the template must not contain one.
    EXPECT_EQ(rtf.count("\\page"), 1);
    const qsizetype pageBreak = rtf.indexOf("\\page");
    // Searches the raw RTF for the names, which works because they are plain ASCII and need no
    // escapes.
    EXPECT_GT(pageBreak, rtf.indexOf("IONESCU ANA"));
    EXPECT_LT(pageBreak, rtf.indexOf("POPESCU ION"));
}

TEST(ApplicationDocuments, AMissingTemplateIsAnErrorAndLeavesNoDocument)
{
    DocumentsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    const QString dest = QDir(f.data).filePath("A1800101123456.rtf");
    {
        // The inner block closes the file before writeInquiry runs, so the old content is on disk
        // and no handle is still open on the destination.
        QFile old(dest);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("{\\rtf1 old inquiry}");
    }
    QString error;
    // Only the template is missing; the destination is writable and the application exists. The
    // failure must therefore come before the destination is opened for writing, which would
    // already have emptied it.
    EXPECT_FALSE(writeInquiry(QDir(f.data).filePath("Missing.rtf"), dest, loaded(f, 1), f.office, QDate(2026, 12, 1), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile old(dest);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "{\\rtf1 old inquiry}");  // the earlier inquiry stays whole
}

namespace {

// The persons table as /usr/bin/python3 dbfread reads it: one line per record, fields joined by "|".
QStringList readPersons(const QString &path)
{
    // The first line returned describes the fields as name:type, length and decimals, such as
    // "CNP:C13.0"; the records follow. Names are decoded as cp1250, so a table written in another
    // encoding shows wrong letters in the comparison.
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
                            "print(';'.join(f'{f.name}:{f.type}{f.length}.{f.decimal_count}' for f in t.fields))\n"
                            "for r in t:\n"
                            "    print('|'.join(str(r[f]) for f in t.field_names))\n"),
             path});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The output ends with a line break, and SkipEmptyParts drops the empty piece after it, so the
    // number of lines is one more than the number of records.
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(ApplicationDocuments, PersonsTableListsEachPersonOfAnApplicationOnceReadByDbfread)
{
    DocumentsFixture f;
    f.add({1, 12, "BĂLAN ÎNGRID", "2800101123456"});
    f.add({2, 13, "POPESCU ION", "1800101123456"});
    f.add({3, 14, "ALTALUNA ION", "1800101123457", MonthKey(u"10.2026")});
    // The arguments are the member's key, the key of the application, the name, the CNP and the
    // role. The application's number is not given here; it reaches the table through that key.
    f.addMember(1, 1, "BĂLAN ÎNGRID", "2800101123456", "SOLICITANT");
    // This member and the next share application, name and CNP and differ only in the role.
    // Compared as text FIICA is larger than COPIL, so FIICA is the role expected in the table.
    f.addMember(2, 1, "BĂLAN ÂNA", "6100101123456", "FIICA");
    f.addMember(3, 1, "BĂLAN ÂNA", "6100101123456", "COPIL");  // recorded twice: listed once, larger role
    f.addMember(4, 2, "POPESCU ION", "1800101123456", "SOLICITANT");
    f.addMember(5, 3, "ALTALUNA ION", "1800101123457", "SOLICITANT");

    const QString target = QDir(f.root.path()).filePath("persoane.dbf");
    {
        QFile old(target);  // an earlier export is replaced
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QString error;
    // ASSERT, because after any other result the file still holds "old" or is gone, and reading it
    // as a table would only add confusing failures.
    ASSERT_EQ(writePersonsTable(*f.store, kDocumentMonth, target, f.temp, &error), PersonsTableResult::Written)
        << error.toStdString();
    const QStringList lines = readPersons(target);
    // One line of fields and three persons: of the five members added, one is a duplicate and one
    // belongs to an application of another month.
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "NUME:C32.0;CNP:C13.0;NR_CERE:N10.0;TIPC:C24.0");
    // ÂNA comes before ÎNGRID although she was added later, so the rows do not follow the order of
    // insertion. The number is the application's, 12 or 13, and the role has "Termica " in front
    // of it.
    EXPECT_EQ(lines.mid(1), QStringList({"BĂLAN ÂNA|6100101123456|12|Termica FIICA",
                                         "BĂLAN ÎNGRID|2800101123456|12|Termica SOLICITANT",
                                         "POPESCU ION|1800101123456|13|Termica SOLICITANT"}));
    EXPECT_TRUE(QDir(f.temp + "/TmpL226").entryList({"*.dbf"}, QDir::Files).isEmpty());  // no work table left
}

TEST(ApplicationDocuments, PersonsTableOverATargetInUseLeavesItAlone)
{
    DocumentsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    f.addMember(1, 1, "POPESCU ION", "1800101123456", "SOLICITANT");
    // A target that cannot be replaced: a folder with something in it.
    const QString target = QDir(f.root.path()).filePath("persoane.dbf");
    // A folder that is not empty can be neither overwritten by a file nor removed by a simple
    // delete, so it blocks the target on any system and without a second process holding a file
    // open.
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    QString error;
    EXPECT_EQ(writePersonsTable(*f.store, kDocumentMonth, target, f.temp, &error), PersonsTableResult::TargetInUse);
    // The inner folder is checked too: a target emptied on the way to a failed replacement would
    // still exist under its own name.
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
    // A target whose folder does not exist is a failure with its reason, not "in use".
    EXPECT_EQ(writePersonsTable(*f.store, kDocumentMonth, f.root.filePath("no/such/folder/p.dbf"), f.temp, &error),
              PersonsTableResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ApplicationDocuments, LibreOfficeConvertsTheApplicationFormToPdf)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    DocumentsFixture f;
    f.add({1, 12, "POPESCU ION", "1800101123456"});
    const QString dest = QDir(f.temp).filePath("Cerere.rtf");
    QString error;
    ASSERT_TRUE(writeApplicationForm(QDir(f.data).filePath("ModCerere.rtf"), dest, loaded(f, 1), f.office, &error))
        << error.toStdString();
    QProcess p;
    // The profile lies in the fixture's folder, so the conversion neither reads the user's
    // settings nor meets a LibreOffice that is already running.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + f.root.filePath("lo-profile"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                      QStringLiteral("--outdir"), f.temp, dest});
    // Up to three minutes, as the first start with a new profile has to create it.
    ASSERT_TRUE(p.waitForFinished(180000)) << "LibreOffice did not finish";
    // LibreOffice names the result after its source, so Cerere.rtf becomes Cerere.pdf in the
    // output folder. Its existence is checked separately because an exit without a crash does not
    // prove that a file was written.
    const QFileInfo pdf(QDir(f.temp).filePath("Cerere.pdf"));
    ASSERT_TRUE(pdf.exists()) << p.readAllStandardError().toStdString();
    QFile file(pdf.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature shows that the file is a PDF, and the size check below rules out one with
    // hardly any content; the text of the form is not examined here.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 1000);
}
