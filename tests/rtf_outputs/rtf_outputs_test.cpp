// Every RTF file the program makes, on awkward data (braces, backslashes, brackets, a line break,
// Romanian letters), and every RTF template it carries, read by the strict RTF reader: a file a
// word processor opens by guessing is a fault here too.

#include "reports/dispositions/dispositions.h"
#include "reports/application_documents/application_documents.h"
#include "ui/legislation.h"

#include "dispositions/dispositions_test_support.h"
#include "rtf_strict.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <functional>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

TEST(StrictRtfReader, FindsEachFaultItLooksFor)
{
    const struct {
        const char *rtf;
        bool wellFormed;
    } cases[] = {
        {"{\\rtf1\\ansi {\\b bold}\\par\r\n}\r\n", true},
        {"{\\rtf1 \\'e2\\li-120 \\{ \\} \\\\ \\~\\-x}", true},
        {"{\\rtf1 text}}", false},              // one brace more than it opens
        {"{\\rtf1 text}\r\n}\r\n", false},      // the same, as a line of its own
        {"{\\rtf1 {\\b text}", false},          // a group left open
        {"{\\rtf1 text} more", false},          // text after the end
        {"{\\rtf1 \\'4 text}", false},          // a broken escape
        {"{\\rtf1 \\'zz text}", false},
        {"{\\rtf1 \\li- text}", false},         // a sign without its number
        {"{\\rtf1 \\fs12345678901 x}", false},  // a number too long
        {"{\\rtf1 text\\", false},              // a backslash at the end
        {"}{\\rtf1 text}", false},
        {"{\\pard text}", false},               // not RTF
    };
    for (const auto &c : cases)
        EXPECT_EQ(strictRtfError(QByteArray(c.rtf)).isEmpty(), c.wellFormed) << c.rtf;
}

struct AllRtfOutputs : DispositionsFixture {
    AllRtfOutputs()
    {
        for (const char *name : {"ModCerereS.rtf", "ModelAncheta2.rtf", "Referat.rtf"})
            QFile::copy(QDir(QStringLiteral(VATRIX_TEMPLATES_DIR)).filePath(QString::fromLatin1(name)),
                        QDir(data).filePath(QString::fromLatin1(name)));
        add({.key = 1, .name = QStringLiteral("ŞTEFĂNESCU {ANA} ŢICU"), .number = "1", .gas = "35.50"});
        add({.key = 2, .name = QStringLiteral("POPA \\ION [NUME]"), .number = "2", .withAid = "", .percent = "0",
             .wood = "20.99"});
        add({.key = 3, .name = QStringLiteral("MODIF MARIA"), .number = "3", .modification = "X"});
        add({.key = 4, .name = QStringLiteral("RESPINS RADU"), .number = "4", .status = "RESPINS",
             .reason = QStringLiteral("Venit {peste} limita\nde lege")});
        store->db().exec(QStringLiteral("UPDATE Cereri SET ADRESA=? WHERE NRCRT=1"), {QStringLiteral("STR. }MORII{ \\par 2")});
        insert(QStringLiteral("Oameni"), {{"NROM", 11}, {"NRCRT", 1}, {"TITULAR", QStringLiteral("ŞTEFĂNESCU {ANA} ŢICU")},
                                          {"CNP", QStringLiteral("2800101123456")}, {"CALITATE", QStringLiteral("beneficiar")},
                                          {"VENIT", QStringLiteral("1234.50")}});
        insert(QStringLiteral("Oameni"), {{"NROM", 12}, {"NRCRT", 1}, {"TITULAR", QStringLiteral("ŞTEFĂNESCU }MIHAI\\")},
                                          {"CNP", QStringLiteral("5100101123458")}, {"CALITATE", QStringLiteral("fiu [CNP]")}});
    }
    QString out(const QString &name) const { return root.filePath(name); }
    ApplicationFacts application(qint64 key) { return *readApplication(*store, key); }
    QString dispositions(DispositionKind kind, qint64 first, qint64 last)
    {
        const DispositionOutcome done =
            writeSeparateDispositions(*store, office, kDocumentMonth, {kind, first, last, QDate(2026, 12, 1)}, data, temp);
        EXPECT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
        return done.path;
    }
};

// What each case writes; it returns the file's path, empty when writing failed.
using Producer = std::function<QString(AllRtfOutputs &)>;

QString written(bool ok, const QString &path, const QString &error)
{
    EXPECT_TRUE(ok) << error.toStdString();
    return ok ? path : QString();
}

QString applicationForm(AllRtfOutputs &f, const char *templateName, qint64 key, const QString &name)
{
    QString error;
    const bool ok = writeApplicationForm(QDir(f.data).filePath(QString::fromLatin1(templateName)), f.out(name),
                                         f.application(key), f.office, &error);
    return written(ok, f.out(name), error);
}

QString inquiry(AllRtfOutputs &f, qint64 key, const QString &name, QDate today)
{
    QString error;
    const bool ok = writeInquiry(QDir(f.data).filePath(QString::fromLatin1(kInquiryTemplate)), f.out(name),
                                 f.application(key), f.office, today, &error);
    return written(ok, f.out(name), error);
}

}  // namespace

TEST(RtfOutputs, EveryDocumentAndTemplateIsWellFormedRtf)
{
    AllRtfOutputs f;
    const QDate today = QDate(2026, 11, 25);
    const std::pair<const char *, Producer> outputs[] = {
        {"Anexa 26, heating aid and gas", [](AllRtfOutputs &f) { return applicationForm(f, kApplicationFormTemplate, 1, "c1.rtf"); }},
        {"Anexa 26, wood only", [](AllRtfOutputs &f) { return applicationForm(f, kApplicationFormTemplate, 2, "c2.rtf"); }},
        {"Anexa 2, short form", [](AllRtfOutputs &f) { return applicationForm(f, kShortApplicationFormTemplate, 1, "s1.rtf"); }},
        {"social inquiry", [today](AllRtfOutputs &f) { return inquiry(f, 1, "a1.rtf", today); }},
        {"social inquiry, no members", [today](AllRtfOutputs &f) { return inquiry(f, 2, "a2.rtf", today); }},
        {"referats",
         [](AllRtfOutputs &f) {
             QString error;
             const bool ok = writeReferats(QDir(f.data).filePath(QString::fromLatin1(kReferatTemplate)), f.out("r.rtf"),
                                           {f.application(1), f.application(2)}, f.office, &error);
             return written(ok, f.out("r.rtf"), error);
         }},
        {"blank application form of the legislation menu",
         [](AllRtfOutputs &f) {
             QString error;
             const bool ok = writeBlankApplicationForm(QDir(f.data).filePath(QString::fromLatin1(kApplicationFormTemplate)),
                                                       f.out("blank.rtf"), &error);
             return written(ok, f.out("blank.rtf"), error);
         }},
        {"dispositions of establishment", [](AllRtfOutputs &f) { return f.dispositions(DispositionKind::Establishment, 1, 2); }},
        {"dispositions of modification", [](AllRtfOutputs &f) { return f.dispositions(DispositionKind::Modification, 3, 3); }},
        {"dispositions of rejection", [](AllRtfOutputs &f) { return f.dispositions(DispositionKind::Rejection, 4, 4); }},
    };
    for (const auto &[what, produce] : outputs) {
        SCOPED_TRACE(what);
        const QString path = produce(f);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(strictRtfFileError(path), QString()) << path.toStdString();
    }
}

TEST(RtfOutputs, EveryTemplateTheProgramCarriesIsWellFormedRtf)
{
    int templates = 0;
    for (QDirIterator it(QStringLiteral(VATRIX_TEMPLATES_DIR), {QStringLiteral("*.rtf")}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        ++templates;
        EXPECT_EQ(strictRtfFileError(path), QString()) << path.toStdString();
    }
    EXPECT_GE(templates, 7);
}
