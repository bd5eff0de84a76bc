#pragma once
// A data folder with the disposition templates, an office in a town, and applications described
// field by field; the independent readers (unrtf, xlrd) the tests check the documents with.

#include "documents/dispositions_template.h"
#include "documents/documents_test_support.h"
#include "rtf_documents/documents_test_support.h"
#include "windows/session_fixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vatrix::testing {

inline const int kDispositionMonth = MonthKey(u"11.2026");

/// One row of Cereri; what a test does not set is an ordinary approved application with aid.
struct DispositionRow {
    qint64 key = 0;
    QString name{};
    QString number{};  // NR_DISP
    QString cnp = QStringLiteral("2800101123456");
    QString status = QStringLiteral("APROBAT");
    QString modification{};  // CUMODIF
    QString reason{};        // MOTIVR
    QString withAid = QStringLiteral("X");
    QString percent = QStringLiteral("60");
    QString wood = QStringLiteral("0"), gas = QStringLiteral("0"), electricity = QStringLiteral("0"),
            thermal = QStringLiteral("0");
    QString locality = QStringLiteral("SATU NOU");
    int month = kDispositionMonth;
    qint64 applicationNumber = 0;  // NR_CERE; 0: the key
    QDate dispositionDate = QDate(2026, 11, 20);
    QDate applicationDate = QDate(2026, 11, 3);
};

struct DispositionsFixture : SessionFixture {
    DispositionsFixture()
    {
        session->setWorkMonth(QStringLiteral("11.2026"));
        for (const char *name : {"Stabilire.rtf", "Modificare.rtf", "Respingere.rtf", "ModCerere.rtf"})
            QFile::copy(QDir(QStringLiteral(VATRIX_TEMPLATES_DIR)).filePath(QString::fromLatin1(name)),
                        QDir(data).filePath(QString::fromLatin1(name)));
        auto book = sheet::Workbook::createXls();
        QString error;
        EXPECT_TRUE(sheet::buildUniqueDispositionTemplate(*book, &error)) << error.toStdString();
        EXPECT_TRUE(book->save(QDir(data).filePath(QStringLiteral("StabilireU.xls")), &error)) << error.toStdString();
        office.uatName = QStringLiteral("VALEA MARE");
        office.county = QStringLiteral("ARGES");
        office.localityKind = 1;  // ORASUL
        office.mayor = QStringLiteral("POPESCU ION");
        office.deputyMayor = QStringLiteral("SECRETARU DAN");
        office.accountant = QStringLiteral("CONTABILU EVA");
        office.preparedBy = QStringLiteral("IONESCU MARIA");
    }

    void add(const DispositionRow &r)
    {
        store->db().exec(
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, SUBSEMN, CNP, ADRESA, LOCALIT, DATACERE, "
                           "DATADISP, NR_DISP, STATUT, CUMODIF, MOTIVR, CUAJUT, CUANTUM, NR_LUNI, TOTAL, TARIF, VALMAX, "
                           "NR_MEMBRI, SUMAL, SUMAG, SUMAE, SUMAT) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {r.key, r.month, r.month, r.applicationNumber ? r.applicationNumber : r.key, r.name, r.cnp,
             QStringLiteral("STR. LUNGA NR. 7"), r.locality, r.applicationDate, r.dispositionDate, r.number, r.status,
             r.modification, r.reason, r.withAid, r.percent, 5, QStringLiteral("1250.50"), QStringLiteral("254.325"),
             QStringLiteral("312.80"), 3, r.wood, r.gas, r.electricity, r.thermal});
    }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

/// The placeholders left in a text ("[NUME]", "[Litera]"); a filled document has none.
inline QStringList placeholdersIn(const QString &text)
{
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("\\[[A-Za-z][A-Za-z0-9_]*\\]"));
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

/// xlrd's reading of a workbook (tests/sheet/data/read_xls.py), as JSON.
inline QJsonObject readXls(const QString &path) { return documents::test::inspect(QStringLiteral("read_xls.py"), path); }
using documents::test::formulaOf;
using documents::test::sheetOf;

/// The cell's value as xlrd reads it: text as is, a number in its shortest form; empty when blank.
inline QString cellText(const QJsonObject &sheet, int row, int column)
{
    const QJsonArray c =
        sheet.value(QStringLiteral("cells")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toArray();
    if (c.isEmpty())
        return {};
    if (c[0].toInt() == 2)
        return QString::number(c[1].toDouble(), 'g', 15);
    return c[1].toString();
}

/// Every text of a sheet, cell after cell, one per line.
inline QString sheetText(const QJsonObject &sheet)
{
    QStringList texts;
    const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.value().toArray().at(0).toInt() == 1)
            texts << it.value().toArray().at(1).toString();
    return texts.join(u'\n');
}

}  // namespace vatrix::testing
