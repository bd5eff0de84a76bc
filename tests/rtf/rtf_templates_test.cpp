// The program's own RTF templates, filled as the application documents fill them and read back by
// independent readers (unrtf; LibreOffice when installed).

#include "documents/rtf/rtf_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

using Pairs = QList<std::pair<QString, QString>>;

struct TemplateCase {
    const char *file;
    bool untilMarker;     // filled once through AddBodyUntil, as the forms and the inquiry are
    Pairs pairs;          // every pair the document's command gives
    QStringList required; // placeholders the template must carry
    QStringList visible;  // texts the filled document must show (placeholders written in capitals)
    int pages;            // pages of the filled document (the referat holds two records)
};

const Pairs kApplicationPairs = {
    {"[UAT]", "Gura Vaii"},
    {"[NUME]", "Popescu"},
    {"[PRENUME]", "Ion Vasile"},
    {"[CNP]", "1700101123456"},
    {"[TVENIT]", "2450.00"},
    {"[VENITM]", "816.67"},
    {"[NUMEP]", "Popescu Ion Vasile"},
    {"[AI]", "X"},
    {"[SU]", "X"},
    {"[SL]", " "},
    {"[SG]", "X"},
    {"[FURNG]", " Gazfurn SA"},
    {"[CODCLG]", " 4000123456"},
    {"[PODG]", " DEG0123456789"},
    {"[SE]", "X"},
    {"[ST]", " "},
    {"[FURNTI]", "Termoficare Locala"},
    {"[CODCLTI]", "T-778"},
    {"[FURNT]", " Termoficare Locala"},
    {"[FURNE]", " Electrofurn SA"},
    {"[CODCLT]", " T-778"},
    {"[CODCLE]", " 1100223344"},
    {"[PODE]", " 5940001112223"},
    {"[DATACERE]", "05.11.2026"},
    {"[LOCALITATE]", "Valea Mare"},
    {"[ADRESA]", "Str. Morii nr. 4"},
    {"[NRCAM]", "3"},
    {"[HT]", "X"},
    {"[HG]", " "},
    {"[HE]", " "},
    {"[HL]", " "},
    {"[Membru]", "Popescu Ion Vasile"},
    {"[NR_CERE]", "117"},
};

// The full form's family table: its row once per member, each column a run of values.
Pairs withFamilyTable(Pairs pairs)
{
    for (const char *column : {"[MNR]", "[MNUME]", "[MCNP]", "[MREL]", "[MVENIT]"})
        for (int k = 1; k <= 9; ++k)
            pairs.append({QString::fromLatin1(column), QStringLiteral("Rand %1").arg(k)});
    return pairs;
}

// Keeps order and duplicates. With it ModCerere.rtf is required to carry every name its pairs
// fill, while the other rows spell out their own list.
QStringList namesOf(const Pairs &pairs)
{
    QStringList names;
    for (const auto &p : pairs)
        names << p.first;
    return names;
}

const QList<TemplateCase> &cases()
{
    static const QList<TemplateCase> all = {
        {"ModCerere.rtf", true, withFamilyTable(kApplicationPairs), namesOf(withFamilyTable(kApplicationPairs)),
         {"GURA VAII", "POPESCU", "ION VASILE", "1700101123456", "2450.00", "816.67", "GAZFURN SA",
          "4000123456", "DEG0123456789", "ELECTROFURN SA", "5940001112223", "T-778", "05.11.2026",
          "117/05.11.2026", "RAND 1", "RAND 9"},
         3},
        {"ModCerereS.rtf", true, kApplicationPairs,
         {"[UAT]", "[NUME]", "[PRENUME]", "[CNP]", "[NUMEP]", "[AI]", "[SU]", "[SL]", "[SG]", "[SE]", "[ST]",
          "[FURNG]", "[CODCLG]", "[PODG]", "[FURNE]", "[CODCLE]", "[PODE]", "[FURNTI]", "[CODCLTI]",
          "[FURNT]", "[CODCLT]", "[DATACERE]", "[LOCALITATE]", "[ADRESA]", "[NRCAM]", "[HT]", "[HG]", "[HE]",
          "[HL]", "[Membru]", "[NR_CERE]"},
         {"GURA VAII", "POPESCU", "ION VASILE", "1700101123456", "4000123456", "117/05.11.2026"},
         1},
        {"ModelAncheta2.rtf", true,
         {{"[UAT]", "Gura Vaii"},
          {"[TITULAR]", "Popescu Ion Vasile"},
          {"[NUME]", "Popescu"},
          {"[PRENUME]", "Ion Vasile"},
          {"[NR_CERE]", "117"},
          {"[DATAAZI]", "12.11.2026"},
          {"[DATACERE]", "05.11.2026"},
          {"[CNP]", "1700101123456"},
          {"[TVENIT]", "2450.00"},
          {"[VENITM]", "816.67"},
          {"[INTOCMIT]", "Ionescu Maria"},
          {"[Domiciliu]", "Valea Mare, Str. Morii nr. 4"},
          {"[NRCAM]", "3"},
          {"[HT]", "X"},
          {"[HG]", " "},
          {"[HE]", " "},
          {"[HL]", " "},
          {"[Membru]", "Popescu Ion Vasile"}},
         {"[UAT]", "[TITULAR]", "[NUME]", "[PRENUME]", "[NR_CERE]", "[DATAAZI]", "[DATACERE]", "[CNP]",
          "[TVENIT]", "[VENITM]", "[INTOCMIT]", "[Domiciliu]", "[NRCAM]", "[HT]", "[HG]", "[HE]", "[HL]", "[Membru]"},
         {"POPESCU ION VASILE", "117", "12.11.2026", "05.11.2026", "1700101123456", "2450.00", "816.67"},
         2},  // the findings, then the conclusions with the signatures and the declaration
        {"Referat.rtf", false,
         {{"[JUDET]", "Vaslui"},
          {"[Dlui]", "domnului "},
          {"[NUME]", "Popescu Ion Vasile"},
          {"[NRREF]", "117"},
          {"[DATAREF]", "05.11.2026"},
          {"[NRCERERE]", "117"},
          {"[DATACERERE]", "05.11.2026"},
          {"[Domiciliu]", "Str. Morii nr. 4, Gura Vaii"},
          {"[CNP]", "1700101123456"},
          {"[SUMA]", "70"},
          {"[TOTAL]", "1250"},
          {"[TARIF]", "312.50"},
          {"[VALMAX]", "250.00"},
          {"[INTOCMIT]", "Ionescu Maria"},
          {"[SECRETAR]", "Georgescu Dan"},
          {"[DIRECTOR]", "Vasilescu Elena"},
          {"[LOCALIT]", "Gura Vaii"},
          {"[SUPL]", "20"},
          {"[SUPG]", "0"},
          {"[SUPT]", "0"},
          {"[SUPE]", "10"},
          // the program's own referat words the amounts through these
          {"[Procent]", "70"},
          {"[TotalLei]", "1250"},
          {"[TarifLei]", "312.50"},
          {"[ValmaxLei]", "250.00"},
          {"[SuplLei]", "20"},
          {"[SupgLei]", "nesolicitat"},
          {"[SuptLei]", "nesolicitat"},
          {"[SupeLei]", "10"}},
         {"[JUDET]", "[Dlui]", "[NUME]", "[NRREF]", "[DATAREF]", "[NRCERERE]", "[DATACERERE]", "[Domiciliu]",
          "[CNP]", "[Procent]", "[TotalLei]", "[TarifLei]", "[ValmaxLei]", "[INTOCMIT]", "[SECRETAR]", "[DIRECTOR]",
          "[LOCALIT]", "[SuplLei]", "[SupgLei]", "[SuptLei]", "[SupeLei]"},
         {"domnului", "POPESCU ION VASILE", "Str. Morii nr. 4, Gura Vaii", "1700101123456", "70", "1250",
          "312.50", "250.00", "05.11.2026"},
         2},
    };
    return all;
}

// The folder comes from the build as a string literal, which QStringLiteral needs; a variable
// would not compile here.
QString templatePath(const char *file)
{
    return QDir(QStringLiteral(VATRIX_TEMPLATES_DIR)).filePath(QString::fromLatin1(file));
}

// A file that cannot be opened gives the same empty result as an empty file, so callers check the
// content (isEmpty, startsWith) and not an error.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Output of a reader program; empty with a failure recorded when it does not run cleanly.
QString run(const QString &program, const QStringList &args)
{
    // The arguments go to the program as a list, without a shell, so paths with spaces need no
    // quoting.
    QProcess process;
    process.start(program, args);
    // waitForFinished is also false when the program could not be started or is still running
    // after two minutes. A crash is told by the exit status, since the exit code means something
    // only after a normal exit.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // ADD_FAILURE does not end the test: the caller goes on with an empty string, which its
        // own checks then have to handle.
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Fills a template the way its document command does; the referat gets two records.
QString fill(const TemplateCase &c, const QString &templ, const QString &folder, const Pairs &pairs)
{
    // The calls keep a fixed order: source and destination, StartDoc, then pairs followed by a
    // body for each record, and EndDoc last. EXPECT is used throughout because ASSERT returns
    // without a value and cannot stand in a function that returns a QString.
    TRTFReplace rtf;
    rtf.setRTFSursa(templ);
    // The destination takes the template's name, so several templates can be filled into one
    // folder without overwriting each other, as the LibreOffice tests do.
    rtf.setRTFDest(QDir(folder).filePath(QStringLiteral("out_") + QString::fromLatin1(c.file)));
    EXPECT_TRUE(rtf.StartDoc()) << rtf.errorString().toStdString();
    const int records = c.untilMarker ? 1 : 2;
    for (int r = 0; r < records; ++r) {
        // The break goes between records, not after the last: two records give one break, which
        // fits the two pages expected of the referat.
        if (r > 0) {
            EXPECT_TRUE(rtf.AddPageBreak());
        }
        // The pairs are given again before each body, so both referat records carry the same
        // values; the unrtf test relies on this when it counts the CNP twice.
        for (const auto &p : pairs)
            rtf.AddPair(p.first, p.second);
        EXPECT_TRUE(c.untilMarker ? rtf.AddBodyUntil("terminoiu") : rtf.AddBody(1));
    }
    EXPECT_TRUE(rtf.EndDoc()) << rtf.errorString().toStdString();
    return rtf.RTFDest();
}

// Each test instance gets its own temporary folder, removed with its content when the fixture is
// destroyed.
class ProgramTemplates : public ::testing::TestWithParam<int>
{
protected:
    const TemplateCase &tc() const { return cases()[GetParam()]; }
    QTemporaryDir dir;
};

TEST_P(ProgramTemplates, IsAnA4RtfDocumentCarryingItsPlaceholders)
{
    const QByteArray bytes = readAll(templatePath(tc().file));
    ASSERT_FALSE(bytes.isEmpty()) << tc().file;
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1250"));
    EXPECT_TRUE(bytes.contains("\\paperw11906\\paperh16838"));
    EXPECT_TRUE(bytes.contains("{\\fonttbl"));
    for (const char c : bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "letters outside ASCII are written as escapes";
    for (const QString &name : tc().required)
        EXPECT_TRUE(bytes.contains(name.toLatin1()) || bytes.toUpper().contains(name.toUpper().toLatin1()))
            << tc().file << " lacks " << name.toStdString();
    // the forms leave their last pages for the applicant's hand; the inquiry is filled whole
    const bool marked = QByteArrayView(tc().file).startsWith("ModCerere");
    EXPECT_EQ(bytes.contains("terminoiu"), marked) << tc().file;
}

TEST_P(ProgramTemplates, FilledDocumentIsReadByUnrtfWithEveryValueAndNoPlaceholderLeft)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is needed (scripts/deps.sh installs it)";
    const QString out = fill(tc(), templatePath(tc().file), dir.path(), tc().pairs);
    const QString text = run(unrtf, {QStringLiteral("--text"), out}).simplified();
    ASSERT_FALSE(text.isEmpty());
    for (const QString &value : tc().visible)
        EXPECT_TRUE(text.contains(value)) << tc().file << " lacks " << value.toStdString();
    const QRegularExpression leftover(QStringLiteral("\\[[A-Za-z_]{2,}[0-9]*\\]"));
    EXPECT_FALSE(text.contains(leftover)) << tc().file << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("terminoiu")));
    if (!tc().untilMarker) {
        EXPECT_EQ(text.count(QStringLiteral("1700101123456")), 2) << "both records";
    }
}

TEST_P(ProgramTemplates, DiacriticsOfTemplateAndValuesDecode)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is needed (scripts/deps.sh installs it)";
    // A copy, because the table from cases() is shared by all tests.
    Pairs pairs = tc().pairs;
    for (auto &p : pairs) {
        // Only the exact name is changed; [NUMEP] and the others keep their plain values. The new
        // value has S and T with a comma below, which code page 1250 lacks, so the replacer has to
        // map them to the cedilla forms expected further down.
        if (p.first == QStringLiteral("[NUME]"))
            p.second = QString::fromUtf8("Ștefănescu Țuțu");
    }
    const QString out = fill(tc(), templatePath(tc().file), dir.path(), pairs);
    const QString html = run(unrtf, {QStringLiteral("--html"), out});
    // Decode the character references unrtf writes for letters outside ASCII.
    static const QRegularExpression entity(QStringLiteral("&(#\\d+|[a-zA-Z]+);"));
    // A name not listed here decodes to '?', so an unexpected reference inside a checked word
    // makes the check fail instead of vanishing.
    static const QHash<QString, QChar> named = {{"icirc", u'î'}, {"Icirc", u'Î'}, {"acirc", u'â'},
                                                {"Acirc", u'Â'}, {"nbsp", u' '},  {"amp", u'&'},
                                                {"lt", u'<'},    {"gt", u'>'},    {"quot", u'"'}};
    QString text;
    // `last` is the end of the previous reference. Each step copies the plain text since then and
    // adds one decoded letter: for "&#350;" the captured "#350" loses its first character and
    // becomes QChar(350), which is Ş. The text after the last reference is added below the loop.
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString ref = m.captured(1);
        text += html.mid(last, m.capturedStart() - last)
            + (ref.startsWith('#') ? QChar(ref.mid(1).toInt()) : named.value(ref, u'?'));
        last = m.capturedEnd();
    }
    text = (text + html.mid(last)).simplified();
    // Code page 1250 holds the cedilla forms of S and T.
    EXPECT_TRUE(text.contains(QString::fromUtf8("ŞTEFĂNESCU ŢUŢU"))) << tc().file;
    // This phrase belongs to the template itself, not to the values, so it shows that the
    // template's own escapes survive the filling.
    EXPECT_TRUE(text.contains(QString::fromUtf8("încălzirea locuinţei"))) << tc().file;
}

// Range leaves out its end, so 0 to 4 gives the indexes 0, 1, 2 and 3, one for each row of
// cases(). A row added there is not run by these tests until the end is raised.
INSTANTIATE_TEST_SUITE_P(, ProgramTemplates, ::testing::Range(0, 4), [](const auto &info) {
    // The part before the first dot names the instance: "Referat.rtf" gives "Referat". GoogleTest
    // accepts only letters, digits and underscores here, and the names must differ.
    return QString::fromLatin1(cases()[info.param].file).section('.', 0, 0).toStdString();
});

// Returns an empty path when neither command is found; the callers take that as the reason to
// skip.
QString libreOffice()
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return office.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("libreoffice")) : office;
}

// Converts files with LibreOffice into `outDir`, in one run (its start-up dominates the time).
void convertWithLibreOffice(const QString &office, const QString &format, const QString &outDir,
                            const QStringList &files)
{
    // A profile of its own keeps the run apart from a LibreOffice the user may have open, which
    // would otherwise take over the request. The option expects a file URL, not a plain path.
    const QString profile = QUrl::fromLocalFile(QDir(outDir).filePath("profile")).toString();
    run(office, QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                            QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir}
                    + files);
}

TEST(ProgramTemplatesInLibreOffice, FilledDocumentsConvertToPdfWithTheirPages)
{
    const QString office = libreOffice();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; the PDF conversion is not checked";
    QTemporaryDir dir;
    QStringList outputs;
    // All files are filled first and then converted together, since each start of LibreOffice is
    // slow.
    for (const TemplateCase &c : cases())
        outputs << fill(c, templatePath(c.file), dir.path(), c.pairs);
    convertWithLibreOffice(office, QStringLiteral("pdf"), dir.path(), outputs);

    // A stray empty paragraph or a lost page break shows in the number of pages.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // `outputs` was filled in the order of cases(), so one index serves both.
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QFileInfo rtf(outputs[i]);
        const QByteArray pdf = readAll(rtf.absolutePath() + "/" + rtf.completeBaseName() + ".pdf");
        EXPECT_TRUE(pdf.startsWith("%PDF")) << cases()[i].file;
        // fromLatin1 maps every byte to one character, so the binary PDF can be searched with a
        // text pattern. The [^s] at the pattern's end leaves out the /Pages nodes, which group
        // pages and are not pages themselves.
        EXPECT_EQ(QString::fromLatin1(pdf).count(page), cases()[i].pages) << cases()[i].file;
    }
}

// The office edits its templates in a word processor: a template saved again by LibreOffice still
// fills completely.
TEST(ProgramTemplatesInLibreOffice, TemplatesSavedAgainByLibreOfficeStillFill)
{
    const QString office = libreOffice();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; templates saved by it are not checked";
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is needed (scripts/deps.sh installs it)";
    QTemporaryDir dir;
    // The conversion from RTF to RTF keeps the file name, so the output needs a folder of its own,
    // apart from the original templates.
    const QString saved = QDir(dir.path()).filePath("saved");
    QStringList originals;
    for (const TemplateCase &c : cases())
        originals << templatePath(c.file);
    convertWithLibreOffice(office, QStringLiteral("rtf"), saved, originals);

    static const QRegularExpression leftover(QStringLiteral("\\[[A-Za-z_]{2,}\\]"));
    for (const TemplateCase &c : cases()) {
        const QString resaved = QDir(saved).filePath(QString::fromLatin1(c.file));
        // Without the saved file there is nothing to fill, so the test stops here and names the
        // template.
        ASSERT_TRUE(QFile::exists(resaved)) << c.file;
        // Saving again can rewrite the control words around the placeholders and the end marker;
        // the replacer must still find both.
        const QString out = fill(c, resaved, dir.path(), c.pairs);
        const QString text = run(unrtf, {QStringLiteral("--text"), out}).simplified();
        for (const QString &value : c.visible)
            EXPECT_TRUE(text.contains(value)) << c.file << " lacks " << value.toStdString();
        EXPECT_FALSE(text.contains(leftover)) << c.file;
        EXPECT_FALSE(text.contains(QStringLiteral("terminoiu"))) << c.file;
    }
}

}  // namespace
