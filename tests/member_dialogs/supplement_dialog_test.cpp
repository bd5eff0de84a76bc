#include "applications/supplement_dialog.h"
#include "dialogs_test_support.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Valid on purpose, so that cases about suppliers and codes get past the CNP check.
const QString kHolderCnp = validCnp("180010112345");

// One application with one supply contract; kind is the letter that ends the column names the
// contract is stored in.
struct Supply {
    qint64 key;
    int month;
    qint64 number;
    const char *name;
    QChar kind;
    const char *supplier, *code, *pod;
};

// Adds the application, then fills the columns of its kind. For u'G' the statement becomes UPDATE
// Cereri SET FURNG=?, CODCLG=?, PODG=? WHERE NRCRT=?. Column names cannot be bound as parameters,
// so the letter goes into the SQL text while the values are bound.
void addSupply(Store &store, const Supply &s)
{
    addApplication(store, {s.key, s.month, s.number, QString::fromLatin1(s.name), QStringLiteral("APROBAT"), {}, QDate(2026, 11, 3)});
    const QString k(s.kind);
    QString sql = QStringLiteral("UPDATE Cereri SET FURN%1=?, CODCL%1=?").arg(k);
    QVariantList params{QString::fromLatin1(s.supplier), QString::fromLatin1(s.code)};
    // A thermal contract has no POD to store, so s.pod is ignored. Placeholder and value are added
    // together to keep the two lists in step, and the key comes last for the WHERE.
    if (s.kind != u'T') {
        sql += QStringLiteral(", POD%1=?").arg(k);
        params << QString::fromLatin1(s.pod);
    }
    store.db().exec(sql + QStringLiteral(" WHERE NRCRT=?"), params << s.key);
}

// Gas and electricity contracts of the month, one of the next month, a thermal one.
void seedSupplies(Store &store)
{
    // Several rows exist for one case each: 103 has an empty code and POD, 201 holds a code found
    // only in the next month, and 202 has a supplier of blanks that must not be suggested.
    const Supply rows[] = {
        {101, kWorkMonth, 5, "POPESCU ION", u'G', "ENGIE", "C1", "P1"},
        {102, kWorkMonth, 6, "IONESCU ANA", u'G', "EON", "C2", "P2"},
        {103, kWorkMonth, 9, "DUMITRU GEO", u'G', "DISTRIGAZ", "", ""},
        {104, kWorkMonth, 11, "MARIN DAN", u'E', "ELECTRICA", "E1", "PE1"},
        {105, kWorkMonth, 12, "STAN RADU", u'T', "TERMO", "T1", ""},
        {201, kWorkMonth + 1, 2, "VLAD IOANA", u'G', "ENGIE", "C9", "P9"},
        {202, kWorkMonth + 1, 3, "VLAD MIHAI", u'G', "  ", "C8", "P8"},
    };
    for (const Supply &r : rows)
        addSupply(store, r);
}

// Holder and CNP are filled with acceptable values, so only the supplier, code and POD decide the
// outcome.
SupplementValues contract(const char *supplier, const char *code, const char *pod)
{
    return {QString::fromLatin1(supplier), QString::fromLatin1(code), QString::fromLatin1(pod), QStringLiteral("POPESCU ION"),
            kHolderCnp, false};
}

}  // namespace

// The checks run in the order holder, CNP, supplier, and the first failure is the one reported.
// The rows prove the order by leaving later inputs wrong too: the first has no holder, a bad CNP
// and no supplier, yet only the holder is named.
TEST(SupplementDialog, RefusalsInOrder)
{
    DialogFixture f;
    TSelSupliment d(*f.session);
    d.show();
    struct Case {
        const char *what;
        SupplementValues values;
        QString balloon;
        const char *at;
    } cases[] = {
        {"no holder comes first", {"", "", "", "   ", "12", false}, QStringLiteral("Lipseste Titularul de contract!"), "Titular"},
        {"a holder of quotes only", {"", "", "", "\"", "12", false}, QStringLiteral("Lipseste Titularul de contract!"), "Titular"},
        {"then an empty CNP", {"", "", "", "POP ION", "", false}, QStringLiteral("CNP incorect!"), "CNP"},
        {"a CNP with a wrong control digit", {"X", "", "", "POP ION", wrongControlCnp("180010112345"), false}, QStringLiteral("CNP incorect!"), "CNP"},
        {"then the supplier", {"   ", "C1", "P1", "POP ION", kHolderCnp, false}, QStringLiteral("Lipseste Furnizorul!"), "Furnizor"},
        {"a supplier of quotes only", {"\" \"", "C1", "P1", "POP ION", kHolderCnp, false}, QStringLiteral("Lipseste Furnizorul!"), "Furnizor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Prepare must precede setValues, since it clears the code and the POD.
        d.Prepare(u'G');
        d.setValues(c.values);
        d.prepareExecute(QStringLiteral("Supliment Gaze"));
        expectRefusal(d, "Memoreaza", c.balloon, c.at);
        EXPECT_EQ(d.answer(), 0);
    }
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(SupplementDialog, StergeOnlyForAStoredSupplierAndAsksFirst)
{
    DialogFixture f;
    TSelSupliment d(*f.session);
    auto *sterge = child<QPushButton>(d, "Sterge");
    // A supplier of blanks counts as none stored. prepareExecute decides whether Sterge is
    // enabled, so it has to follow setValues.
    for (const char *supplier : {"", "   "}) {
        d.setValues(contract(supplier, "", ""));
        d.prepareExecute(QStringLiteral("Supliment Gaze"));
        EXPECT_FALSE(sterge->isEnabled()) << '"' << supplier << '"';
    }
    d.setValues(contract("ENGIE", "C1", "P1"));
    d.prepareExecute(QStringLiteral("Supliment Gaze"));
    // click() does nothing on a disabled button, so the rest would be pointless without this.
    ASSERT_TRUE(sterge->isEnabled());

    // Declining must leave the dialog unanswered and Sterge usable, as the second click on the
    // same dialog shows.
    f.answer = dialogs::Nu;
    sterge->click();
    EXPECT_EQ(d.answer(), 0);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("Stergere Supliment"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rDoriti sa stergeti suplimentul?"));
    EXPECT_EQ(f.messages[0].buttons, dialogs::Da | dialogs::Nu);
    EXPECT_EQ(f.messages[0].kind, dialogs::Confirmation);

    f.answer = dialogs::Da;
    sterge->click();
    EXPECT_EQ(d.answer(), TSelSupliment::Deleted);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A clash needs the same month, kind and supplier, plus an equal code or POD; the question names
// which of them matched. It is a warning, not a refusal: Da saves all the same. The key -2 belongs
// to no seeded application, so it excludes none, while 101 excludes the contract being edited.
TEST(SupplementDialog, CodeCheckAgainstTheMonth)
{
    DialogFixture f;
    seedSupplies(*f.store);
    TSelSupliment d(*f.session);
    // The shared end of the questions about application 101, whose number is 5.
    const QString at5 = QStringLiteral("\rla Cererea 5/03.11.2026 - POPESCU ION!\rContinuam asa?");
    struct Case {
        const char *what;
        QChar kind;
        qint64 currentKey;
        SupplementValues values;
        QString question;  // empty: none asked
    } cases[] = {
        {"same code", u'G', -2, contract("ENGIE", "C1", "PX"), "Mai exista acelasi Cod de client" + at5},
        {"same code and POD", u'G', -2, contract("ENGIE", "C1", "P1"), "Mai exista acelasi Cod de client si acelasi CLC (POD)" + at5},
        {"same POD only", u'G', -2, contract("ENGIE", "CX", "P1"), "Mai exista acelasi CLC (POD)" + at5},
        {"blanks around the texts", u'G', -2, contract(" ENGIE ", "C1 ", "PX"), "Mai exista acelasi Cod de client" + at5},
        {"empty code and POD match the empty ones", u'G', -2, contract("DISTRIGAZ", "", ""),
         "Mai exista acelasi Cod de client si acelasi CLC (POD)\rla Cererea 9/03.11.2026 - DUMITRU GEO!\rContinuam asa?"},
        {"electricity fields", u'E', -2, contract("ELECTRICA", "E1", "Q"),
         "Mai exista acelasi Cod de client\rla Cererea 11/03.11.2026 - MARIN DAN!\rContinuam asa?"},
        {"thermal compares the code only", u'T', -2, contract("TERMO", "T1", ""),
         "Mai exista acelasi Cod de client\rla Cererea 12/03.11.2026 - STAN RADU!\rContinuam asa?"},
        {"another supplier", u'G', -2, contract("EON", "C1", "P1"), {}},
        {"gas codes are not electricity codes", u'E', -2, contract("ENGIE", "C1", "P1"), {}},
        {"the application being edited", u'G', 101, contract("ENGIE", "C1", "P1"), {}},
        {"a code of another month", u'G', -2, contract("ENGIE", "C9", "P9"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both replies are tried for each row. Where no question is expected the reply plays no
        // part, and both rounds must save.
        for (int pressed : {int(dialogs::Nu), int(dialogs::Da)}) {
            // Messages pile up in the fixture, so the count of one below holds only if each round
            // starts empty.
            f.messages.clear();
            f.answer = pressed;
            d.Prepare(c.kind);
            d.setCurrentKey(c.currentKey);
            d.setValues(c.values);
            d.prepareExecute(QStringLiteral("Supliment"));
            // Clears an Accepted left by an earlier round, which would hide a wrong result after
            // Nu.
            d.setResult(QDialog::Rejected);
            child<QPushButton>(d, "Memoreaza")->click();
            if (c.question.isEmpty()) {
                EXPECT_TRUE(f.messages.isEmpty());
                EXPECT_EQ(d.answer(), TSelSupliment::Saved);
                continue;
            }
            // Guards the messages[0] reads that follow.
            ASSERT_EQ(f.messages.size(), 1);
            EXPECT_EQ(f.messages[0].title, QStringLiteral("Verificare Coduri"));
            EXPECT_EQ(f.messages[0].text, c.question);
            EXPECT_EQ(f.messages[0].buttons, dialogs::Da | dialogs::Nu);
            EXPECT_EQ(f.messages[0].kind, dialogs::Warning);
            const bool yes = pressed == dialogs::Da;
            EXPECT_EQ(d.answer(), yes ? TSelSupliment::Saved : TSelSupliment::Cancelled);
            EXPECT_EQ(d.result(), yes ? QDialog::Accepted : QDialog::Rejected);
        }
    }
}

// The code is required for a thermal supply, and its absence stops the save without a message box.
// Gas differs: an empty code and POD are let through to the comparison, as the row with both empty
// in CodeCheckAgainstTheMonth shows.
TEST(SupplementDialog, ThermalWithoutCodeIsNotSaved)
{
    DialogFixture f;
    TSelSupliment d(*f.session);
    d.Prepare(u'T');
    d.setValues(contract("TERMO", "", ""));
    d.prepareExecute(QStringLiteral("Supliment Termic"));
    child<QPushButton>(d, "Memoreaza")->click();
    EXPECT_EQ(d.answer(), 0);
    EXPECT_TRUE(f.messages.isEmpty());
}

// The POD belongs to electricity and gas, and the Singura box to electricity only. A change of
// kind must not carry over a code, a POD or a tick from the former contract.
TEST(SupplementDialog, PrepareFitsTheKind)
{
    DialogFixture f;
    seedSupplies(*f.store);
    TSelSupliment d(*f.session);
    auto *singura = child<QCheckBox>(d, "Singura");
    struct Case {
        QChar kind;
        bool pod, single;
    } cases[] = {{u'E', true, true}, {u'G', true, false}, {u'T', false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toLatin1());
        // Filled before Prepare, against the usual order, so that there is something to clear.
        d.setValues({QStringLiteral("X"), QStringLiteral("OLD"), QStringLiteral("OLD"), {}, {}, true});
        d.Prepare(c.kind);
        EXPECT_EQ(d.kind(), c.kind);
        // The dialog is never shown here, so isVisible() would be false for every input;
        // isVisibleTo tells whether it would appear with the dialog.
        EXPECT_EQ(child(d, "POD")->isVisibleTo(&d), c.pod);
        EXPECT_EQ(child<QLabel>(d, "LabelPOD")->isVisibleTo(&d), c.pod);
        EXPECT_EQ(singura->isVisibleTo(&d), c.single);
        EXPECT_FALSE(singura->isChecked());
        EXPECT_TRUE(d.values().clientCode.isEmpty());
        EXPECT_TRUE(d.values().pod.isEmpty());
        EXPECT_EQ(d.values().supplier, QStringLiteral("X")) << "the supplier is the editor's to fill";
    }
}

TEST(SupplementDialog, SupplierSuggestions)
{
    DialogFixture f;
    seedSupplies(*f.store);
    addSupply(*f.store, {301, 1, 1, "IMPORTAT", u'G', "AAA GAZ", "Z", "Z"});
    // in Romanian order: Ş after S, not after Z as its code page byte would put it
    for (const auto &[key, supplier] : {std::pair{302, "ŞTEFĂNEŞTI GAZ"}, {303, "SAVA GAZ"}, {304, "ZONA GAZ"}}) {
        addSupply(*f.store, {key, 1, key, "IMPORTAT", u'G', "X", "Y", "Y"});
        f.store->db().exec(QStringLiteral("UPDATE Cereri SET FURNG=? WHERE NRCRT=?"), {QString::fromUtf8(supplier), key});
    }
    EXPECT_EQ(SupplierSuggestions(*f.store, u'G'),
              (QStringList{"AAA GAZ", "DISTRIGAZ", "ENGIE", "EON", "SAVA GAZ", QString::fromUtf8("ŞTEFĂNEŞTI GAZ"), "ZONA GAZ"}));
    EXPECT_EQ(SupplierSuggestions(*f.store, u'E'), QStringList{"ELECTRICA"});

    TSelSupliment d(*f.session);
    d.Prepare(u'G');
    QAbstractItemModel *model = child(d, "Furnizor")->completer()->model();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString();
    EXPECT_EQ(shown, SupplierSuggestions(*f.store, u'G'));
}

TEST(SupplementDialog, SaveCleansAndUpperCasesTheTexts)
{
    DialogFixture f;
    TSelSupliment d(*f.session);
    d.Prepare(u'E');
    // The typed inputs start empty and the CNP is valid; with no contracts seeded, no question
    // should interrupt the save.
    d.setValues({{}, {}, {}, {}, kHolderCnp, false});
    // A quote parts words like a blank: energie"x has no blank of its own but must come out as two
    // words, with the doubled blank reduced to one.
    QTest::keyClicks(child(d, "Furnizor"), QStringLiteral(" enel  \"energie\"x "));
    QTest::keyClicks(child(d, "CodClient"), QStringLiteral("ab 1"));
    QTest::keyClicks(child(d, "POD"), QStringLiteral(" ro005"));
    QTest::keyClicks(child(d, "Titular"), QStringLiteral("pop   ion"));
    child<QCheckBox>(d, "Singura")->setChecked(true);
    // Comes after the typing and must leave the typed texts alone; its title is what Titlu shows
    // at the end.
    d.prepareExecute(QStringLiteral("Supliment Electrica"));
    child<QPushButton>(d, "Memoreaza")->click();
    ASSERT_EQ(d.answer(), TSelSupliment::Saved);
    const SupplementValues v = d.values();
    EXPECT_EQ(v.supplier, QStringLiteral("ENEL ENERGIE X"));
    EXPECT_EQ(v.clientCode, QStringLiteral("AB 1"));
    EXPECT_EQ(v.pod, QStringLiteral("RO005"));
    EXPECT_EQ(v.holder, QStringLiteral("POP ION"));
    EXPECT_EQ(v.holderCnp, kHolderCnp);
    EXPECT_TRUE(v.onlySource);
    EXPECT_EQ(child<QLabel>(d, "Titlu")->text(), QStringLiteral("Supliment Electrica"));
}

// The supplier text would close a quoted SQL string and add a condition that is true for every
// row. Bound as a value it is just a name that no contract has, so nothing is found.
TEST(SupplementDialog, FindCodeClashBindsItsValues)
{
    DialogFixture f;
    seedSupplies(*f.store);
    EXPECT_FALSE(FindCodeClash(*f.store, kWorkMonth, u'G', -2, QStringLiteral("ENGIE\" OR \"1\"=\"1"), QStringLiteral("C1"),
                               QStringLiteral("P1")));
    // A kind other than the known letters is an error of the caller and throws, rather than
    // reading as no clash.
    EXPECT_THROW(FindCodeClash(*f.store, kWorkMonth, u'X', -2, {}, {}, {}), std::invalid_argument);
}
