// The payment statement: which applications each sheet lists, the header and signature rules,
// the filled Stat.xls read back by xlrd, and the selection dialog.

#include "reports/payment_statement/payment_statement.h"
#include "reports/payment_statement/payment_statement_dialog.h"
#include "documents/template_filler.h"

#include "../dialogs/modal_helper.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "documents_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vatrix;
using namespace vatrix::documents::test;
using sheet::CellValue;

namespace {

struct Application {
    int key;
    QString name;
    QString locality;
    QString total, wood, gas;
    QString status = QStringLiteral("APROBAT");
    int monthOffset = 0;
    QString disposition = QString(), dispositionDate = QStringLiteral("2026-11-20");  // NR_DISP (40 + key when empty), DATADISP
};

class PaymentStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        writeStatTemplate(QDir(f.data).filePath(QStringLiteral("Stat.xls")));
    }
    void add(const Application &a)
    {
        auto money = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, LOCALIT, ADRESA, "
                                          "NR_DISP, DATADISP, CUANTUM, NR_LUNI, TOTAL, SUMAL, SUMAG, SUMAT, SUMAE) "
                                          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                           {a.key, f.session->workMonthKey() + a.monthOffset, a.key, a.name, QStringLiteral("1800101000011"),
                            a.status, a.locality, QStringLiteral("STR. MARE ") + QString::number(a.key), a.disposition.isNull() ? QString::number(40 + a.key) : a.disposition,
                            money(a.dispositionDate), money(a.total), QStringLiteral("1"), money(a.total), money(a.wood), money(a.gas),
                            QStringLiteral("0"), QStringLiteral("0")});
    }
    QStringList names(const PaymentStatementChoice &choice, int sheet)
    {
        QVariantList params;
        dbf::Query q(f.store->db(), paymentStatementQuery(choice, f.session->workMonthKey(), sheet, &params), params);
        QStringList result;
        while (q.next())
            result << q.text(QStringLiteral("TITULAR"));
        return result;
    }
    vatrix::testing::SessionFixture f;
};

TEST_F(PaymentStatementTest, EachSheetSelectsByMonthStatusLocalityAndLetters)
{
    add({1, "BRAN ION", "ALBESTI", "100", "0", "0"});
    add({2, "CALIN ANA", "ALBESTI", "0", "20", ""});  // a blank supplement must not hide the others
    add({3, "FANEL O'NEIL", "SAT \"NOU\"", "50", "0", "10"});
    add({4, "FZZA ZENO", "ALBESTI", "50", "0", "0"});
    add({5, "GHITA DAN", "ALBESTI", "50", "0", "0"});
    add({6, "COSTEA RESPINS", "ALBESTI", "50", "0", "0", "RESPINS"});
    add({7, "CARP ALTALUNA", "ALBESTI", "50", "0", "0", "APROBAT", -1});
    add({8, "DUMA GOL", "ALBESTI", "", "", ""});  // blank amounts count as 0
    // Romanian initials: each in its place in the alphabet A Ă Â ... I Î ... S Ş T Ţ ... Z, and in a
    // range by that place (S..T takes Ş but not Ţ, which comes after T)
    add({9, "ŞTEFĂNESCU ION", "ALBESTI", "50", "0", "0"});
    add({14, "TOMA ION", "ALBESTI", "50", "0", "0"});
    add({15, "SAVA MIHAI", "ALBESTI", "50", "0", "0"});
    add({10, "ŢÂRLEA ANA", "ALBESTI", "50", "0", "0"});
    add({11, "ÎNCEPUTU VASILE", "ALBESTI", "50", "0", "0"});
    add({12, "PĂUN GHEORGHE", "ALBESTI", "50", "0", "0"});
    add({13, "ĂLBU RODICA", "ALBESTI", "50", "0", "0"});

    struct Case {
        PaymentStatementChoice choice;
        int sheet;
        QStringList expected;
    };
    const Case cases[] = {
        {{}, 1, {"ĂLBU RODICA", "BRAN ION", "CALIN ANA", "DUMA GOL", "FANEL O'NEIL", "FZZA ZENO", "GHITA DAN",
                 "ÎNCEPUTU VASILE", "PĂUN GHEORGHE", "SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION", "ŢÂRLEA ANA"}},
        {{}, 2, {"ĂLBU RODICA", "BRAN ION", "FANEL O'NEIL", "FZZA ZENO", "GHITA DAN", "ÎNCEPUTU VASILE",
                 "PĂUN GHEORGHE", "SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION", "ŢÂRLEA ANA"}},
        {{}, 3, {"CALIN ANA", "FANEL O'NEIL"}},
        // C to F: every name whose initial is C, D, E or F
        {{QString(), u'C', u'F', {}}, 1, {"CALIN ANA", "DUMA GOL", "FANEL O'NEIL", "FZZA ZENO"}},
        {{QString(), u'G', u'Z', {}}, 1,
         {"GHITA DAN", "ÎNCEPUTU VASILE", "PĂUN GHEORGHE", "SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION", "ŢÂRLEA ANA"}},
        {{QString(), u'S', u'T', {}}, 1, {"SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION"}},
        {{QString(), u'S', u'S', {}}, 1, {"SAVA MIHAI"}},
        {{QString(), u'S', QChar(0x0162), {}}, 1, {"SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION", "ŢÂRLEA ANA"}},  // Ţ cedilla
        {{QString(), u'S', QChar(0x021A), {}}, 1, {"SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION", "ŢÂRLEA ANA"}},  // Ț comma
        {{QString(), QChar(0x0218), u'T', {}}, 1, {"ŞTEFĂNESCU ION", "TOMA ION"}},                          // from Ș
        {{QString(), u'S', u'U', {}}, 1, {"SAVA MIHAI", "ŞTEFĂNESCU ION", "TOMA ION", "ŢÂRLEA ANA"}},
        {{QString(), u'T', u'Z', {}}, 1, {"TOMA ION", "ŢÂRLEA ANA"}},
        {{QString(), QChar(0x0162), u'Z', {}}, 1, {"ŢÂRLEA ANA"}},
        {{QString(), u'A', u'A', {}}, 1, {}},  // Ă is a letter after A
        {{QString(), u'A', QChar(0x0102), {}}, 1, {"ĂLBU RODICA"}},
        {{QString(), u'I', u'P', {}}, 2, {"ÎNCEPUTU VASILE", "PĂUN GHEORGHE"}},
        {{QStringLiteral("SAT \"NOU\""), u'A', u'Z', {}}, 1, {"FANEL O'NEIL"}},
        {{QStringLiteral("ALBESTI' OR '1'='1"), u'A', u'Z', {}}, 1, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(c.choice, c.sheet), c.expected) << int(c.choice.firstLetter.unicode()) << " " << int(c.choice.lastLetter.unicode()) << " " << c.sheet;

    QVariantList params;
    const QString sql = paymentStatementQuery({QStringLiteral("ALBESTI"), u'C', u'F', {}}, 321, 3, &params);
    EXPECT_EQ(params, QVariantList({321, "APROBAT", "ALBESTI", "C", "G"}));  // up to F: below G
    EXPECT_FALSE(sql.contains(QStringLiteral("ALBESTI")));
    paymentStatementQuery({}, 321, 1, &params);
    EXPECT_EQ(params, QVariantList({321, "APROBAT", "A"}));  // A to Z: no upper bound

    EXPECT_EQ(paymentStatementLocalities(f.store->db(), f.session->workMonthKey()),
              QStringList({"ALBESTI", "SAT \"NOU\""}));
}

TEST_F(PaymentStatementTest, TheDispositionShowsItsNumberAndDate)
{
    struct Case {
        QString number, date, shown;
    };
    const Case cases[] = {
        {"110", "2026-11-20", "110/20.11.2026"},
        {" 7", "2026-12-01", "7/01.12.2026"},
        {"110", "", "110"},  // numbered, not yet dated
        {"0", "2026-11-20", ""},  // not numbered
        {"", "", ""},
    };
    int key = 0;
    for (const Case &c : cases)
        add({++key, QStringLiteral("BENEFICIAR %1").arg(key), "ALBESTI", "100", "0", "0", "APROBAT", 0, c.number, c.date});
    QVariantList params;
    dbf::Query q(f.store->db(), paymentStatementQuery({}, f.session->workMonthKey(), 1, &params), params);
    QStringList shown;
    while (q.next())
        shown << q.text(QStringLiteral("NRDISP"));
    QStringList expected;
    for (const Case &c : cases)
        expected << c.shown;
    EXPECT_EQ(shown, expected);
}

TEST_F(PaymentStatementTest, SignaturesFollowTheOfficeSettings)
{
    // Four office settings, followed by the texts expected in the six signature cells, in the
    // order in which they are checked below.
    struct Case {
        QString director, mayor, accountant, preparer;
        QString p1, primar, c1, c2, i1, i2;
    };
    // The first case has a director, who signs in place of the mayor. In the second the director
    // is just blanks, which counts as not set, so the mayor signs under "PRIMAR,". An accountant
    // or preparer who is not set leaves a single blank in both cells, title and name, so no
    // placeholder remains.
    const Case cases[] = {
        {"POP DAN", "ION VASILE", "ANA MARE", "RUS EVA", "DIRECTOR,", "POP DAN", "Contabil,", "ANA MARE", "Intocmit,", "RUS EVA"},
        {"  ", "ION VASILE", "", "  ", "PRIMAR,", "ION VASILE", " ", " ", " ", " "},
    };
    for (const Case &c : cases) {
        f.office.director = c.director;
        f.office.mayor = c.mayor;
        f.office.accountant = c.accountant;
        f.office.preparedBy = c.preparer;
        f.office.countyCode = QStringLiteral("05");
        f.office.county = QStringLiteral("BIHOR");
        f.office.fiscalCode = QStringLiteral("123");
        f.office.uatName = QStringLiteral("ALBESTI");
        // The template is opened anew for each case, because the first replacement uses up the
        // placeholders the next one needs.
        TExpXLSOLE filler(f.temp);
        ASSERT_TRUE(filler.OpenTemplate(QDir(f.data).filePath(QStringLiteral("Stat.xls"))));
        replacePaymentStatementHeader(filler, f.office, QStringLiteral("noiembrie 2026"));
        const sheet::Workbook &b = *filler.workbook();
        EXPECT_EQ(b.cellText(2, 1), QStringLiteral("Judet   05 - BIHOR"));
        EXPECT_EQ(b.cellText(3, 1), QStringLiteral("Primaria   123 - ALBESTI"));
        EXPECT_EQ(b.cellText(6, 1), QStringLiteral("noiembrie 2026"));
        // No applications are filled in here, so the signatures still stand at the template's own
        // rows, 15 to 19. In a filled statement they move down with the added rows.
        EXPECT_EQ(b.cellText(15, 5), c.p1);
        EXPECT_EQ(b.cellText(16, 5), c.primar);
        EXPECT_EQ(b.cellText(15, 8), c.c1);
        EXPECT_EQ(b.cellText(16, 8), c.c2);
        EXPECT_EQ(b.cellText(18, 7), c.i1);
        EXPECT_EQ(b.cellText(19, 7), c.i2);
    }
}

TEST_F(PaymentStatementTest, FilledStatementShowsTheValuesOnAllThreeSheets)
{
    f.office.countyCode = QStringLiteral("05");
    f.office.county = QStringLiteral("BIHOR");
    f.office.uatName = QStringLiteral("ALBESTI");
    f.office.mayor = QStringLiteral("ION VASILE");
    add({1, "BRAN ION", "ALBESTI", "100", "0", "0"});
    add({2, "CALIN ANA", "ALBESTI", "0", "20", "0"});
    add({3, "ANTON EMIL", "ALBESTI", "50", "0", "10.5"});
    QString workFile, error;
    ASSERT_TRUE(buildPaymentStatement(*f.session, {QString(), u'A', u'Z', QStringLiteral("noiembrie 2026")}, false,
                                      &workFile, &error))
        << error.toStdString();
    EXPECT_TRUE(workFile.startsWith(f.temp));
    const QJsonObject info = inspect(QStringLiteral("read_xls.py"), workFile);

    const QJsonObject all = sheetOf(info, 0);
    EXPECT_EQ(all.value(QStringLiteral("name")).toString(), QStringLiteral("Cumulat"));
    EXPECT_EQ(cellOf(all, 2, 1)[1].toString(), QStringLiteral("Judet   05 - BIHOR"));
    EXPECT_EQ(cellOf(all, 6, 1)[1].toString(), QStringLiteral("noiembrie 2026"));
    EXPECT_EQ(cellOf(all, 11, 2)[1].toString(), QStringLiteral("ANTON EMIL"));
    EXPECT_EQ(cellOf(all, 13, 2)[1].toString(), QStringLiteral("CALIN ANA"));
    EXPECT_EQ(cellOf(all, 11, 4)[1].toString(), QStringLiteral("43/20.11.2026"));
    EXPECT_EQ(cellOf(all, 11, 7)[1].toDouble(), 50.0);
    EXPECT_EQ(cellOf(all, 11, 10)[1].toDouble(), 10.5);
    EXPECT_EQ(cellOf(all, 13, 9)[1].toDouble(), 20.0);
    EXPECT_EQ(formulaOf(all, 14, 9), QStringLiteral("SUM(I10:I13)"));
    // the compensation percentage is titled for what it holds and never totalled
    EXPECT_EQ(cellOf(all, 8, 7)[1].toString(), QStringLiteral("Compensare %"));
    EXPECT_TRUE(isBlank(all, 14, 7));
    EXPECT_TRUE(formulaOf(all, 14, 7).isEmpty());
    // dates of the template row print as dates, amounts with two decimals
    EXPECT_EQ(cellOf(all, 11, 5)[0].toInt(), 3);  // a date cell for xlrd
    EXPECT_EQ(formatOf(info, all, 11, 5)[0].toString(), QStringLiteral("dd\\.mm\\.yyyy"));
    EXPECT_EQ(formatOf(info, all, 11, 9)[0].toString(), QStringLiteral("0.00"));
    EXPECT_TRUE(formatOf(info, all, 11, 6)[2].toBool());  // a long address wraps, the row grows
    EXPECT_EQ(cellOf(all, 17, 5)[1].toString(), QStringLiteral("PRIMAR,"));
    EXPECT_EQ(cellOf(all, 18, 5)[1].toString(), QStringLiteral("ION VASILE"));

    const QJsonObject aid = sheetOf(info, 1);  // TOTAL > 0
    EXPECT_EQ(cellOf(aid, 11, 2)[1].toString(), QStringLiteral("ANTON EMIL"));
    EXPECT_EQ(cellOf(aid, 12, 2)[1].toString(), QStringLiteral("BRAN ION"));
    EXPECT_EQ(cellOf(aid, 12, 7)[1].toDouble(), 100.0);
    EXPECT_TRUE(isBlank(aid, 13, 2));
    EXPECT_EQ(cellOf(aid, 16, 5)[1].toString(), QStringLiteral("PRIMAR,"));

    const QJsonObject supplements = sheetOf(info, 2);  // some supplement > 0
    EXPECT_EQ(cellOf(supplements, 11, 2)[1].toString(), QStringLiteral("ANTON EMIL"));
    EXPECT_EQ(cellOf(supplements, 12, 2)[1].toString(), QStringLiteral("CALIN ANA"));
    EXPECT_EQ(cellOf(supplements, 12, 7)[1].toDouble(), 20.0);
    EXPECT_EQ(formulaOf(supplements, 13, 7), QStringLiteral("SUM(G10:G12)"));
    EXPECT_EQ(cellOf(supplements, 6, 1)[1].toString(), QStringLiteral("noiembrie 2026"));
}

TEST_F(PaymentStatementTest, MissingTemplateIsReported)
{
    // SetUp has already written the template, so it has to be removed to reach this case.
    QFile::remove(QDir(f.data).filePath(QStringLiteral("Stat.xls")));
    QString workFile, error;
    EXPECT_FALSE(buildPaymentStatement(*f.session, {}, false, &workFile, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Stat.xls")));
    // After a failure the path stays empty, so a caller has no file name to open by mistake.
    EXPECT_TRUE(workFile.isEmpty());
}

TEST_F(PaymentStatementTest, DialogOffersTheMonthsLocalitiesAndRemembersThePeriod)
{
    add({1, "BRAN ION", "ZALAU", "100", "0", "0"});
    add({2, "CALIN ANA", "ALBESTI", "0", "20", "0"});
    add({3, "DAN POP", "", "10", "0", "0"});
    add({4, "EMIL POP", "ALTA LUNA", "10", "0", "0", "APROBAT", 1});
    f.settings->WriteSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT"), QStringLiteral("octombrie 2026"));

    TTipStatF dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Selectare cereri"));
    // cancelled: no choice and the period stays as stored
    whenModal<TTipStatF>([](TTipStatF *d) {
        auto *period = d->findChild<QLineEdit *>(QStringLiteral("PerioadaS"));
        EXPECT_EQ(period->text(), QStringLiteral("octombrie 2026"));
        period->setText(QStringLiteral("altceva"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.Execute(*f.session));
    EXPECT_EQ(f.settings->ReadSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT")), QStringLiteral("octombrie 2026"));

    whenModal<TTipStatF>([](TTipStatF *d) {
        auto *localities = d->findChild<QComboBox *>(QStringLiteral("Localit"));
        QStringList items;
        for (int i = 0; i < localities->count(); ++i)
            items << localities->itemText(i);
        EXPECT_EQ(items, QStringList({"* toate localitatile *", "ALBESTI", "ZALAU"}));
        EXPECT_EQ(localities->currentIndex(), 0);
        auto *first = d->findChild<QComboBox *>(QStringLiteral("Lit1"));
        // the letters with their Romanian ones, in the alphabet's order
        QStringList letters;
        for (int i = 0; i < first->count(); ++i)
            letters << first->itemText(i);
        EXPECT_EQ(letters.join(u' '), QString::fromUtf8("A Ă Â B C D E F G H I Î J K L M N O P R S Ş T Ţ U V Z"));
        EXPECT_EQ(first->currentText(), QStringLiteral("A"));
        EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("Lit2"))->currentText(), QStringLiteral("Z"));
        localities->setCurrentIndex(2);
        first->setCurrentText(QStringLiteral("C"));
        auto *period = d->findChild<QLineEdit *>(QStringLiteral("PerioadaS"));
        period->setText(QStringLiteral("noiembrie 2026"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute(*f.session));
    const PaymentStatementChoice choice = dialog.choice();
    EXPECT_EQ(choice.locality, QStringLiteral("ZALAU"));
    EXPECT_EQ(choice.firstLetter, u'C');
    EXPECT_EQ(choice.lastLetter, u'Z');
    EXPECT_EQ(choice.period, QStringLiteral("noiembrie 2026"));
    EXPECT_EQ(f.settings->ReadSetting(QStringLiteral("CONST"), QStringLiteral("PERSTAT")), QStringLiteral("noiembrie 2026"));

    // each opening starts with every locality again
    dialog.prepare(*f.session, true);
    EXPECT_EQ(dialog.choice().locality, QString());
}

}  // namespace
