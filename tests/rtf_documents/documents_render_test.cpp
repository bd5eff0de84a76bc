// The application form, the social inquiry and the referat as LibreOffice prints them, for a woman
// who asks for the heating aid and a man who does not. Labelled "render"; VATRIX_RENDER_PICTURES
// keeps PNG pictures of the pages.

#include "reports/application_documents/application_documents.h"

#include "documents_test_support.h"
#include "render_to_pdf.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Writes the documents from the office's templates, has them converted to PDF and searches the
// text of the printed pages. The constructor stores two contrasting applications: add() gives both
// the heating aid, then an UPDATE takes it from the man and moves him to another address. The test
// reads both back as ApplicationFacts, writes a form and an inquiry for each and one referat file
// for the two, and passes every file through pdfText().
struct RenderedForms : DocumentsFixture {
    RenderedForms()
    {
        add({1, 12, "IONESCU ANA MARIA", "2800101123456"});
        add({2, 13, "POPESCU ION", "1800101123457", kDocumentMonth, "APROBAT", "35.50", "0"});
        // add() does not fill NRCAM, so both rows get it by an UPDATE.
        store->db().exec(QStringLiteral("UPDATE Cereri SET NRCAM=2 WHERE NRCRT=1"));
        // the man heats with gas and did not ask for the heating aid
        store->db().exec(QStringLiteral("UPDATE Cereri SET CUAJUT='', CUANTUM=0, TOTAL=0, VALMAX=0, SUMAL=0, NRCAM=3, "
                                        "LOCALIT='VALEA LUNGA', ADRESA='STR. MORII NR. 2' WHERE NRCRT=2"));
        // The second argument is the application's NRCRT: two members for the woman, one for the
        // man. The applicant has the lowest member key, and the form is expected to list that name
        // as number 1.
        addMember(11, 1, QStringLiteral("IONESCU ANA MARIA"), QStringLiteral("2800101123456"), QStringLiteral("beneficiar"));
        addMember(12, 1, QStringLiteral("IONESCU MIHAI"), QStringLiteral("5100101123458"), QStringLiteral("fiu"));
        addMember(21, 2, QStringLiteral("POPESCU ION"), QStringLiteral("1800101123457"), QStringLiteral("beneficiar"));
    }
    // Returns the text of all pages as one line. simplified() turns line breaks and runs of spaces
    // into single spaces, so a sentence is found even where the page wraps it. A failed conversion
    // is recorded here and gives an empty text. The pages argument goes only to the pictures; the
    // page count is not checked.
    QString pdfText(const QString &rtf, const QString &picture, int pages)
    {
        QString error;
        const QString pdf = renderToPdf(rtf, root.filePath(QStringLiteral("pdf")), &error);
        EXPECT_FALSE(pdf.isEmpty()) << error.toStdString();
        if (pdf.isEmpty())
            return {};
        if (const QString folder = qEnvironmentVariable("VATRIX_RENDER_PICTURES"); !folder.isEmpty())
            picturePdf(pdf, QDir(folder).filePath(picture), 1, pages);
        QString all;
        for (const auto &page : readPdf(pdf).pages)
            all += page.text;
        return all.simplified();
    }
};

// A placeholder left in a document ("[NUME]"), or the engine's dots in a box ("[..........]").
const QRegularExpression leftOver(QStringLiteral("\\[[A-Za-z_]{2,}\\]|\\[\\.{4,}\\]"));

}  // namespace

TEST(FormsRender, ApplicationFormsInquiriesAndReferatsOfAWomanAndAManWithoutHeatingAid)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    RenderedForms f;
    const ApplicationFacts woman = *readApplication(*f.store, 1), man = *readApplication(*f.store, 2);
    QString error;
    for (const auto &[who, a] : {std::pair{QStringLiteral("femeie"), woman}, std::pair{QStringLiteral("barbat"), man}}) {
        const QString form = f.root.filePath(QStringLiteral("cerere-%1.rtf").arg(who));
        ASSERT_TRUE(writeApplicationForm(QDir(f.data).filePath(QStringLiteral("ModCerere.rtf")), form, a, f.office, &error))
            << error.toStdString();
        const QString text = f.pdfText(form, QStringLiteral("cerere-") + who, 1);
        EXPECT_FALSE(text.contains(leftOver)) << leftOver.match(text).captured().toStdString();
        // The two applications differ in locality and address, so a value carried over from the
        // first document would show in the second.
        EXPECT_TRUE(text.contains(QStringLiteral("localitatea ") + a.locality)) << who.toStdString();
        EXPECT_TRUE(text.contains(a.address)) << who.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1. ") + a.members.value(0).name)) << who.toStdString();
        const QString inquiry = f.root.filePath(QStringLiteral("ancheta-%1.rtf").arg(who));
        // The inquiry's date is passed in, so the document does not depend on the day the test
        // runs.
        ASSERT_TRUE(writeInquiry(QDir(f.data).filePath(QStringLiteral("ModelAncheta2.rtf")), inquiry, a, f.office,
                                 QDate(2026, 12, 1), &error))
            << error.toStdString();
        const QString inquiryText = f.pdfText(inquiry, QStringLiteral("ancheta-") + who, 1);
        EXPECT_FALSE(inquiryText.contains(leftOver)) << leftOver.match(inquiryText).captured().toStdString();
        EXPECT_TRUE(inquiryText.contains(domicileOf(a.address, a.locality))) << who.toStdString();
    }
    const QString referats = f.root.filePath(QStringLiteral("referate.rtf"));
    // Both applications go into one file, the woman first.
    ASSERT_TRUE(writeReferats(QDir(f.data).filePath(QStringLiteral("Referat.rtf")), referats, {woman, man}, f.office, &error))
        << error.toStdString();
    const QString text = f.pdfText(referats, QStringLiteral("referate"), 2);
    EXPECT_FALSE(text.contains(leftOver)) << leftOver.match(text).captured().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("să se acorde doamnei IONESCU ANA MARIA următoarele drepturi")));
    EXPECT_TRUE(text.contains(QStringLiteral("să se acorde domnului POPESCU ION următoarele drepturi")));
    EXPECT_FALSE(text.contains(QStringLiteral(", a solicitat")));  // the old sentence, wrong around a dative
    // The 0 must stand at the start or after a space, so "60 %" passes and only a bare "0 %" is
    // caught. The man's CUANTUM of 0 has to appear as "nesolicitat" instead.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)0 %"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Procentul de compensare 60 %")));
    EXPECT_TRUE(text.contains(QStringLiteral("Procentul de compensare nesolicitat")));
}

namespace {

// The text of each page of a rendered document, blanks simplified.
QStringList pageTexts(RenderedForms &f, const QString &rtf, const QString &picture)
{
    QString error;
    const QString pdf = renderToPdf(rtf, f.root.filePath(QStringLiteral("pdf")), &error);
    EXPECT_FALSE(pdf.isEmpty()) << error.toStdString();
    if (const QString folder = qEnvironmentVariable("VATRIX_RENDER_PICTURES"); !folder.isEmpty() && !pdf.isEmpty())
        picturePdf(pdf, QDir(folder).filePath(picture), 1, 4);
    QStringList pages;
    for (const auto &page : readPdf(pdf).pages)
        pages << page.text.simplified();
    return pages;
}

}  // namespace

TEST(FormsRender, TheFormsCarryTheRegistrationNumberAndTheFullFormItsFamilyTable)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    RenderedForms f;
    for (int k = 3; k <= 10; ++k)  // more members than the form's eight rows
        f.addMember(10 + k, 1, QStringLiteral("IONESCU COPIL %1").arg(k), QStringLiteral("51001011234%1").arg(k, 2, 10, QChar(u'0')),
                    QStringLiteral("fiu"));
    const ApplicationFacts woman = *readApplication(*f.store, 1);
    QString error;
    for (const char *name : {kApplicationFormTemplate, kShortApplicationFormTemplate}) {
        SCOPED_TRACE(name);
        const QString form = f.root.filePath(QStringLiteral("numar-") + QString::fromLatin1(name));
        ASSERT_TRUE(writeApplicationForm(QDir(f.data).filePath(QString::fromLatin1(name)), form, woman, f.office, &error))
            << error.toStdString();
        const QStringList pages = pageTexts(f, form, QStringLiteral("numar-") + QString::fromLatin1(name));
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Nr. înregistrare 12/03.11.2026"))) << pages[0].toStdString();
        // The applicant signs on the page that ends what is signed, with the date and the name.
        const bool full = QString::fromLatin1(name) == QLatin1String(kApplicationFormTemplate);
        const QString lastSigned = full ? QStringLiteral("scopul stabilirii şi plăţii drepturilor")
                                        : QStringLiteral("10. IONESCU COPIL 10");
        const auto signedPage = std::find_if(pages.begin(), pages.end(), [](const QString &page) {
            return page.contains(QStringLiteral("Numele şi prenumele solicitantului"));
        });
        ASSERT_NE(signedPage, pages.end());
        for (const QString &part : {lastSigned, QStringLiteral("Data: 03.11.2026"), QStringLiteral("IONESCU ANA MARIA Semnătura")})
            EXPECT_TRUE(signedPage->contains(part)) << part.toStdString() << " in " << signedPage->toStdString();
        if (!full)
            continue;
        // The table's rows, as the layout prints them: number, name, CNP, relation, income.
        const QString all = pages.join(u' ');
        const qsizetype table = all.indexOf(QStringLiteral("E. Componenţa familiei"));
        ASSERT_GE(table, 0);
        const QString rows = all.mid(table, all.indexOf(QStringLiteral("F. Veniturile nete")) - table);
        EXPECT_TRUE(rows.contains(QRegularExpression(
            QStringLiteral("\\b1 IONESCU ANA MARIA 2800101123456 BENEFICIAR 0\\.00 .*\\b2 IONESCU MIHAI 5100101123458 FIU 0\\.00"
                           ".*\\b10 IONESCU COPIL 10 5100101123410 FIU 0\\.00"))))
            << rows.toStdString();
        EXPECT_FALSE(rows.contains(QStringLiteral("..........")));
        EXPECT_FALSE(all.contains(leftOver)) << leftOver.match(all).captured().toStdString();
    }
}

TEST(FormsRender, TheInquirysSignaturesStayWithTheirTitlesAndTheDeclarationNamesTheHolder)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    RenderedForms f;
    const ApplicationFacts woman = *readApplication(*f.store, 1);
    QString error;
    const QString inquiry = f.root.filePath(QStringLiteral("ancheta-semnaturi.rtf"));
    const QDate today = QDate(2026, 12, 1);
    ASSERT_TRUE(writeInquiry(QDir(f.data).filePath(QString::fromLatin1(kInquiryTemplate)), inquiry, woman, f.office, today,
                             &error))
        << error.toStdString();
    const QStringList pages = pageTexts(f, inquiry, QStringLiteral("ancheta-semnaturi"));
    ASSERT_GE(pages.size(), 2);
    // Every page that names a signer also carries what is signed, the signer's title, the date and
    // the place to sign.
    int signedPages = 0;
    for (const QString &page : pages) {
        if (!page.contains(f.office.preparedBy))
            continue;
        ++signedPages;
        EXPECT_TRUE(page.contains(QStringLiteral("Concluzii şi propuneri"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Întocmit,"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Titular,"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Semnătura"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Data: 01.12.2026"))) << page.toStdString();
    }
    EXPECT_GE(signedPages, 1);
    const QString declaration = pages.last();
    EXPECT_TRUE(declaration.contains(QStringLiteral("DECLARAŢIE"))) << declaration.toStdString();
    EXPECT_TRUE(declaration.contains(QStringLiteral("Subsemnatul(a) IONESCU ANA MARIA, CNP 2800101123456, domiciliat(ă) în ")
                                     + domicileOf(woman.address, woman.locality)))
        << declaration.toStdString();
    EXPECT_TRUE(declaration.contains(QStringLiteral("pentru cererea nr. 12 din 03.11.2026"))) << declaration.toStdString();
    const QString all = pages.join(u' ');
    EXPECT_FALSE(all.contains(leftOver)) << leftOver.match(all).captured().toStdString();
}
