// The office's documents as LibreOffice prints them: page count, orientation, the title rows
// repeated on every page, page numbers, nothing cut. Slow (LibreOffice starts for each file):
// labelled "render". Setting VATRIX_RENDER_PICTURES to a folder keeps PNG pictures of the pages.

#include "reports/control_lists/control_lists.h"
#include "reports/list_exports/grid_export_excel.h"
#include "reports/payment_statement/payment_statement.h"

#include "../render_to_pdf.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "core/query_model.h"
#include "core/text/clock.h"
#include "documents_test_support.h"

#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::documents::test;
using namespace vatrix::testing;

namespace {

// An unset variable and an empty one count the same: no picture is drawn. Otherwise the folder is
// made first, missing parents included, since the pictures go straight into it. Pages count from
// 1, so a three-page document is kept whole with 1 and 3.
void keepPictures(const QString &pdf, const QString &name, int firstPage, int lastPage)
{
    const QString folder = qEnvironmentVariable("VATRIX_RENDER_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    picturePdf(pdf, QDir(folder).filePath(name), firstPage, lastPage);
}

// A valid CNP of someone born on `born`, its first digit `first`.
QString cnpOf(int first, const QDate &born, int serial)
{
    const QString digits = QString::number(first) + born.toString(QStringLiteral("yyMMdd"))
                           + QStringLiteral("12%1").arg(serial, 3, 10, QChar(u'0'));
    const char *key = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i].digitValue() * (key[i] - '0');
    return digits + QString::number(sum % 11 == 10 ? 1 : sum % 11);
}

// Whole years on `day` of one born on `born`: one less until the day and month of birth come.
int ageOn(const QDate &born, const QDate &day)
{
    const bool before = day.month() < born.month() || (day.month() == born.month() && day.day() < born.day());
    return day.year() - born.year() - (before ? 1 : 0);
}

// Each test first calls addPeople() and then render(), because the statement is built from the
// rows the session's database holds at that moment. SetUp() must have set the work month before
// that, as addPeople() stamps every row with its key.
class StatementRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands ahead of all other work: a GoogleTest skip raised in SetUp() also keeps the test
        // body from running.
        VATRIX_SKIP_WITHOUT_OFFICE();
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        f.office.countyCode = QStringLiteral("03");
        f.office.county = QStringLiteral("ARGES");
        f.office.fiscalCode = QStringLiteral("4122233");
        f.office.uatName = QStringLiteral("VALEA MARE");
        f.office.mayor = QStringLiteral("POPESCU GHEORGHE");
        f.office.accountant = QStringLiteral("MARIN ELENA");
        f.office.preparedBy = QStringLiteral("IONESCU MARIA");
        // The template has to lie in the session's data folder before render() runs, because the
        // call that builds the statement is given no template path.
        writeStatTemplate(QDir(f.data).filePath(QStringLiteral("Stat.xls")));
    }
    // Up to four people get the real names, which are listed out of alphabetical order on purpose
    // so that the sorting can be checked. Larger counts get numbered names padded to four digits,
    // "BENEFICIAR 0001 ION" for i = 0, so that sorting them as text keeps the numeric order.
    void addPeople(int count)
    {
        static const char *const names[] = {"ŞTEFĂNESCU ION", "ŢÂRLEA ANA MARIA", "ÎNCEPUTU VASILE", "POPA ELENA"};
        // One transaction around the whole loop, so that a thousand people cost one commit and not
        // a thousand.
        f.store->db().transaction([&] {
            for (int i = 0; i < count; ++i) {
                const QString name = count <= 4 ? QString::fromUtf8(names[i % 4])
                                                : QStringLiteral("BENEFICIAR %1 ION").arg(i + 1, 4, 10, QChar(u'0'));
                // The personal code is seven fixed digits and six counted ones, 2791120100000 for
                // i = 0: always 13 digits and different for each person. The four supplements are
                // 20 + 10.25 + 0 + 30 = 60.25, the total the thousand-people test looks for on the
                // pages; change one and that text changes too. Each address ends in FINAL and the
                // person's number, so a cut cell shows as a missing ending.
                f.store->db().exec(
                    QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, LOCALIT, ADRESA, NR_DISP, "
                                   "DATADISP, CUANTUM, NR_LUNI, TOTAL, SUMAL, SUMAG, SUMAT, SUMAE) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {i + 1, f.session->workMonthKey(), i + 1, name, QStringLiteral("2791120%1").arg(i + 100000, 6, 10, QChar(u'0')),
                     QStringLiteral("APROBAT"), QStringLiteral("VALEA MARE"),
                     QStringLiteral("SAT VALEA MARE, STR. PRINCIPALA NR. 12, BL. 4, AP. 7 FINAL%1").arg(i + 1),  // 58 of 60
                     QString::number(100 + i), QStringLiteral("2026-11-20"), QStringLiteral("25"), QStringLiteral("5"),
                     QStringLiteral("125.50"), QStringLiteral("20"), QStringLiteral("10.25"), QStringLiteral("0"),
                     QStringLiteral("30")});
            }
        });
    }
    // Builds the statement into a work file, has it printed to PDF and reads the pages back.
    // Failures are reported with EXPECT because GoogleTest's ASSERT macros cannot be used in a
    // function that returns a value.
    PdfPages render(const QString &pictureName, int pictureLast)
    {
        QString workFile, error;
        EXPECT_TRUE(buildPaymentStatement(*f.session, {QString(), u'A', u'Z', QString()}, false, &workFile, &error))
            << error.toStdString();
        const QString pdf = renderToPdf(workFile, dir.filePath(QStringLiteral("pdf")), &error);
        EXPECT_FALSE(pdf.isEmpty()) << error.toStdString();
        // Without a PDF the result has no pages, and the caller's ASSERT on the page count ends
        // the test before a page is indexed.
        if (pdf.isEmpty())
            return {};
        keepPictures(pdf, pictureName, 1, pictureLast);
        return readPdf(pdf);
    }
    SessionFixture f;
    // Holds the PDF files and is deleted with the fixture, so only the pictures made by
    // keepPictures() outlive a test.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(StatementRender, FourPeopleFitOneLandscapePagePerSheet)
{
    addPeople(4);
    const PdfPages pdf = render(QStringLiteral("statement-4"), 3);
    // ASSERT and not EXPECT: pages[0] is read below and must exist.
    ASSERT_EQ(pdf.count(), 3);  // one page for each of the three sheets
    for (const auto &page : pdf.pages)
        EXPECT_TRUE(page.landscape()) << page.width << "x" << page.height;
    const QString &first = pdf.pages[0].text;
    EXPECT_TRUE(first.contains(QStringLiteral("SITUATIE PLATI")));
    EXPECT_TRUE(first.contains(QStringLiteral("privind ajutoarele pentru incalzirea locuintei cu energie termica si a suplimentelor pentru energie")));
    EXPECT_TRUE(first.contains(QStringLiteral("luna noiembrie 2026")));  // no period typed: the work month
    EXPECT_TRUE(first.contains(QStringLiteral("PRIMAR,")));
    EXPECT_TRUE(first.contains(QStringLiteral("POPESCU GHEORGHE")));
    EXPECT_TRUE(first.contains(QStringLiteral("Compensare")));  // the title of the percentage column
    EXPECT_TRUE(first.contains(QStringLiteral("20.11.2026")));  // a date, not 46346
    // 46346 is the spreadsheet's day number for 20.11.2026. It would be printed if the cell held
    // the right value but had lost its date format.
    EXPECT_FALSE(first.contains(QStringLiteral("46346")));
    for (int i = 1; i <= 4; ++i)  // the long addresses wrap and their rows grow: their ends are printed
        EXPECT_TRUE(first.contains(QStringLiteral("FINAL%1").arg(i))) << i;
    // Ş with a cedilla and Ș with a comma below are different Unicode characters for the same
    // Romanian letter, and the text of the PDF may hold either.
    EXPECT_TRUE(first.contains(QStringLiteral("ŞTEFĂNESCU ION")) || first.contains(QStringLiteral("ȘTEFĂNESCU ION")));
    // the Romanian order: Î before P before Ş before Ţ
    const qsizetype i = first.indexOf(QStringLiteral("NCEPUTU")), p = first.indexOf(QStringLiteral("POPA ELENA")),
                    s = first.indexOf(QStringLiteral("TEFĂNESCU")), t = first.indexOf(QStringLiteral("ÂRLEA"));
    // The searched pieces leave out the first letters Î, Ş and Ţ, so the order can be checked
    // whichever form they take. indexOf gives -1 for a missing name; i >= 0 and the rising chain
    // together prove that all four were found.
    EXPECT_TRUE(i >= 0 && i < p && p < s && s < t) << i << " " << p << " " << s << " " << t;
    EXPECT_TRUE(first.contains(QStringLiteral("Pagina 1 din")));
}

TEST_F(StatementRender, AThousandPeopleRepeatTheHeaderAndNumberThePages)
{
    addPeople(1000);
    const PdfPages pdf = render(QStringLiteral("statement-1000"), 2);
    ASSERT_GT(pdf.count(), 20);
    int withRows = 0;
    // n runs over the whole PDF, so the page number expected below keeps counting from one sheet
    // to the next and does not start again at 1.
    for (int n = 0; n < pdf.count(); ++n) {
        const auto &page = pdf.pages[n];
        EXPECT_TRUE(page.landscape()) << n;
        // A page without people skips the other checks, so it gives one clear failure at the end
        // and not several here.
        if (!page.text.contains(QStringLiteral("BENEFICIAR")))
            continue;
        ++withRows;
        // every page carries the column titles and the whole width of the table: no column strips
        EXPECT_TRUE(page.text.contains(QStringLiteral("Titular"))) << n;
        // the last column is on the page too: the rows' supplement totals (60.25) on the sheets with
        // supplements, the months on the heating aid's sheet
        if (page.text.contains(QStringLiteral("Supliment")))
            EXPECT_TRUE(page.text.contains(QStringLiteral("60.25"))) << n;
        else
            EXPECT_TRUE(page.text.contains(QStringLiteral("Nr. luni"))) << n;
        EXPECT_TRUE(page.text.contains(QStringLiteral("Pagina %1 din").arg(n + 1))) << n;
    }
    // Every page must hold at least one person: a last page with only totals or signatures fails
    // here.
    EXPECT_EQ(withRows, pdf.count());
    EXPECT_TRUE(pdf.pages[1].text.contains(QStringLiteral("BENEFICIAR")));
}

TEST(ControlListsRender, EachListPrintsWholeOnItsPageWithAgesAndBirthDates)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    SessionFixture f;
    f.session->setWorkMonth(QStringLiteral("11.2026"));
    f.office.county = QStringLiteral("BISTRITA-NASAUD");
    f.office.uatName = QStringLiteral("Comuna \"Sant\"");
    auto &db = f.store->db();
    const QString month = QString::number(f.session->workMonthKey());
    db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, CUAJUT, LOCALIT, ADRESA, NR_MEMBRI, "
                           "VENITM, NR_DISP, CUANTUM, STCIV, SITSCOL, TVENIT, NRCAM, VALMAX, CODCLT) VALUES "
                           "(1, ") + month + QStringLiteral(", 4, 'POPESCU ION VASILE', '1800101120011', 'APROBAT', 'X', "
                           "'SANT', 'SAT VALEA MARE, STR. PRINCIPALA NR. 12, BL. 4, AP. 7 FINAL1', 3, 412.33, '15/2026', 80, "
                           "'C', 'G', 1237, 3, 413.11, 'CT-55123')"));
    db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES "
                           "(1, 1, 'POPESCU ION VASILE', '1800101120011', 1237, 'TITULAR'), "
                           "(2, 1, 'POPESCU MARIA', '2851231120012', 0, 'SOTIE'), "
                           "(3, 1, 'POPESCU ANDREI', '5100315120013', 0, 'FIU'), "
                           "(4, 1, 'POPESCU ELENA', '8750620120014', 0, 'MAMA')"));
    // Ages around the day of the run, which LibreOffice's TODAY() reads as the program's clock does:
    // 18 today, 18 tomorrow, and a resident child of 10, whose code carries no century.
    const QDate today = vatrix::clock::today();
    const QDate eighteenToday = today.addYears(-18), eighteenTomorrow = eighteenToday.addDays(1);
    const QDate tenToday = today.addYears(-10);
    const auto century = [](const QDate &day, bool female) { return day.year() >= 2000 ? (female ? 6 : 5) : (female ? 2 : 1); };
    db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES "
                           "(5, 1, 'MAJOR AZI', ?, 0, 'FIU'), (6, 1, 'MAJORA MAINE', ?, 0, 'FIICA'), "
                           "(7, 1, 'REZIDENT COPIL', ?, 0, 'NEPOT')"),
            {cnpOf(century(eighteenToday, false), eighteenToday, 15),
             cnpOf(century(eighteenTomorrow, true), eighteenTomorrow, 16), cnpOf(7, tenToday, 17)});
    QTemporaryDir dir;
    struct List {
        const char *name;
        std::function<bool(QString *, QString *)> build;
        bool landscape;
        QStringList shows;
    };
    const auto years = [&](QDate birth) { return QString::number(ageOn(birth, today)); };
    const int key = f.session->workMonthKey();
    const List lists[] = {
        {"lista-persoane", [&](QString *w, QString *e) { return buildPersonsAgeList(*f.session, key, false, w, e); }, false,
         {"LISTA PERSOANELOR BENEFICIARE DE AJUTOARE DE CALDURA", "la data de " + today.toString("dd.MM.yyyy"),
          "01.01.1980", "31.12.1985", "15.03.2010", "1237.00", "POPESCU ANDREI"}},
        {"situatia-membrilor", [&](QString *w, QString *e) { return buildMembersSituation(*f.session, key, false, w, e); },
         true, {"SITUATIA MEMBRILOR DIN DOSARELE", "PRENUME MEMBRI", "ION VASILE", "ANDREI", "SANT"}},
        {"control-risc", [&](QString *w, QString *e) {
             return buildRiskControlList(*f.session, key, {QStringLiteral("12"), 2026}, false, w, e);
         }, true, {"Cuantum lunar", "Buget de", "local", "FINAL1", "JUD BISTRITA-", "BN", "Comuna Sant", "412.33", "camere", "0.00", "413.11", "CT-55123"}},
    };
    for (const List &list : lists) {
        QString workFile, error;
        ASSERT_TRUE(list.build(&workFile, &error)) << list.name << error.toStdString();
        const QString pdf = renderToPdf(workFile, dir.filePath(QString::fromLatin1(list.name)), &error);
        ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
        keepPictures(pdf, QString::fromLatin1(list.name), 1, 1);
        const PdfPages pages = readPdf(pdf);
        ASSERT_EQ(pages.count(), 1) << list.name;
        EXPECT_EQ(pages.pages[0].landscape(), list.landscape) << list.name;
        const QString text = pages.pages[0].text.simplified();
        for (const QString &shown : list.shows)
            EXPECT_TRUE(text.contains(shown)) << list.name << ": " << shown.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Pagina 1 din 1"))) << list.name;
        if (QByteArrayView(list.name) == "control-risc")  // the percentage is in no column titled in lei
            EXPECT_FALSE(text.contains(QStringLiteral("80.00"))) << text.toStdString();
        if (QByteArrayView(list.name) == "lista-persoane") {  // the ages the formulas give
            const QStringList rows = pages.pages[0].text.split(u'\n');
            const auto rowOf = [&](const QString &name) {
                for (const QString &row : rows)
                    if (row.contains(name))
                        return row.simplified();
                return QString();
            };
            EXPECT_TRUE(rowOf("POPESCU ION VASILE").contains(years(QDate(1980, 1, 1)) + " 01.01.1980")) << rowOf("POPESCU ION VASILE").toStdString();
            EXPECT_TRUE(rowOf("POPESCU MARIA").contains(years(QDate(1985, 12, 31)) + " 31.12.1985")) << rowOf("POPESCU MARIA").toStdString();
            EXPECT_TRUE(rowOf("POPESCU ANDREI").contains(years(QDate(2010, 3, 15)) + " 15.03.2010")) << rowOf("POPESCU ANDREI").toStdString();
            // a resident's code carries no century: the 1900s when the 2000s are still to come
            EXPECT_TRUE(rowOf("POPESCU ELENA").contains(years(QDate(1975, 6, 20)) + " 20.06.1975")) << rowOf("POPESCU ELENA").toStdString();
            // 18 on the birthday itself, not the day after; the 2000s for a resident child
            const auto shows = [](int age, const QDate &birth) { return QString::number(age) + u' ' + birth.toString("dd.MM.yyyy"); };
            EXPECT_TRUE(rowOf("MAJOR AZI").contains(shows(18, eighteenToday))) << rowOf("MAJOR AZI").toStdString();
            EXPECT_TRUE(rowOf("MAJORA MAINE").contains(shows(17, eighteenTomorrow))) << rowOf("MAJORA MAINE").toStdString();
            EXPECT_TRUE(rowOf("REZIDENT COPIL").contains(shows(10, tenToday))) << rowOf("REZIDENT COPIL").toStdString();
        }
    }
}

TEST(GridExportRender, TheExcelExportPrintsLandscapeWithItsTitlesOnEveryPage)
{
    VATRIX_SKIP_WITHOUT_OFFICE();
    dbf::Database db;
    db.exec(QStringLiteral("CREATE TABLE t(NR INTEGER, NUME TEXT, ADRESA TEXT, VALMAX REAL)"));
    db.transaction([&] {
        // The amounts grow by 0.0001 a row, from 312.8001 in row 1 to 312.83 in row 300. Those at
        // the top round to 312.80, the text looked for on the first page.
        for (int i = 1; i <= 300; ++i)
            db.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"),
                    {i, QStringLiteral("NUME %1").arg(i), QStringLiteral("STR. MARE NR. %1").arg(i), 312.8 + i / 10000.0});
    });
    QList<ListColumn> columns = {{QStringLiteral("NR"), QStringLiteral("Nr."), ListColumn::Kind::Integer},
                                 {QStringLiteral("NUME"), QStringLiteral("Nume si prenume")},
                                 {QStringLiteral("ADRESA"), QStringLiteral("Adresa")}};
    // All twelve columns read the same field and differ only in their titles. The last one,
    // "Ajutor maxim 12", marks the right edge: finding it on a page shows that the full width was
    // printed there.
    for (int c = 0; c < 12; ++c)  // a wide list, as the grid's 37 columns are
        columns.append({QStringLiteral("VALMAX"), QStringLiteral("Ajutor maxim %1").arg(c + 1), ListColumn::Kind::Money, 4});
    QueryTableModel model(columns);
    dbf::Query q(db, QStringLiteral("SELECT * FROM t ORDER BY NR"));
    model.load(q);
    GridExportLayout layout;
    // The layout names columns by their position in the model; here all 15 are exported in the
    // model's order.
    for (int c = 0; c < columns.size(); ++c)
        layout.columns << c;
    // One entry for each column, all empty, so the list has to match the number of columns.
    layout.bandOf = QList<QString>(columns.size());
    layout.listTitle = QStringLiteral("Lista cererilor");
    layout.workMonth = QStringLiteral("11.2026");
    layout.exportDate = QDate(2026, 12, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.xls"));
    QString error;
    ASSERT_TRUE(writeGridExportXls(path, model, layout, &error)) << error.toStdString();
    const QString pdf = renderToPdf(path, dir.filePath(QStringLiteral("pdf")), &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    keepPictures(pdf, QStringLiteral("grid-export-xls"), 1, 2);
    const PdfPages pages = readPdf(pdf);
    // At least two pages are needed, or the repeated titles would not be tested at all.
    ASSERT_GE(pages.count(), 2);
    for (int n = 0; n < pages.count(); ++n) {
        EXPECT_TRUE(pages.pages[n].landscape()) << n;
        EXPECT_TRUE(pages.pages[n].text.contains(QStringLiteral("maxim 12"))) << n;  // whole width, titles repeated
        EXPECT_TRUE(pages.pages[n].text.contains(QStringLiteral("Pagina %1 din %2").arg(n + 1).arg(pages.count()))) << n;
    }
    EXPECT_TRUE(pages.pages[0].text.contains(QStringLiteral("312.80")));  // two decimals, not 312.8000
    EXPECT_FALSE(pages.pages[0].text.contains(QStringLiteral("312.8000")));
}
