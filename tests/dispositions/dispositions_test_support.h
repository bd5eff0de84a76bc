#pragma once
// The dispositions' data folder: their templates (the unique disposition's workbook made by the
// program), the mayor and his staff, and applications described field by field; xlrd's reading
// of the workbooks.

#include "document_test_support.h"
#include "reports/dispositions/dispositions_template.h"
#include "documents/documents_test_support.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace vatrix::testing {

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
    int month = kDocumentMonth;
    qint64 applicationNumber = 0;  // NR_CERE; 0: the key
    QDate dispositionDate = QDate(2026, 11, 20);
    QDate applicationDate = QDate(2026, 11, 3);
};

struct DispositionsFixture : DocumentFolderFixture {
    DispositionsFixture() : DocumentFolderFixture({"Stabilire.rtf", "Modificare.rtf", "Respingere.rtf", "ModCerere.rtf"})
    {
        auto book = sheet::Workbook::createXls();
        QString error;
        EXPECT_TRUE(sheet::buildUniqueDispositionTemplate(*book, &error)) << error.toStdString();
        EXPECT_TRUE(book->save(QDir(data).filePath(QStringLiteral("StabilireU.xls")), &error)) << error.toStdString();
        office.localityKind = 1;  // ORASUL
        office.mayor = QStringLiteral("POPESCU ION");
        office.accountant = QStringLiteral("CONTABILU EVA");
    }

    void add(const DispositionRow &r)
    {
        insert(QStringLiteral("Cereri"),
               {{"NRCRT", r.key}, {"LUNACRT", r.month}, {"LUNADEC", r.month},
                {"NR_CERE", r.applicationNumber ? r.applicationNumber : r.key}, {"SUBSEMN", r.name}, {"CNP", r.cnp},
                {"ADRESA", QStringLiteral("STR. LUNGA NR. 7")}, {"LOCALIT", r.locality}, {"DATACERE", r.applicationDate},
                {"DATADISP", r.dispositionDate}, {"NR_DISP", r.number}, {"STATUT", r.status}, {"CUMODIF", r.modification},
                {"MOTIVR", r.reason}, {"CUAJUT", r.withAid}, {"CUANTUM", r.percent}, {"NR_LUNI", 5},
                {"TOTAL", QStringLiteral("1250.50")}, {"TARIF", QStringLiteral("254.325")}, {"VALMAX", QStringLiteral("312.80")},
                {"NR_MEMBRI", 3}, {"SUMAL", r.wood}, {"SUMAG", r.gas}, {"SUMAE", r.electricity}, {"SUMAT", r.thermal}});
    }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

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
