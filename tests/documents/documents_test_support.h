#pragma once
// Shared by the document tests: the independent Python readers of the workbook tests, the shared
// fixtures and the Stat.xls template as the build writes it.

#include "reports/payment_statement/payment_statement_template.h"
#include "documents/sheet/workbook.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace vatrix::documents::test {

/// Runs tests/sheet/data/<script> on `path` with Debian's python3 and parses its JSON output.
inline QJsonObject inspect(const QString &script, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral(VATRIX_SHEET_SCRIPTS "/") + script, path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed on " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QJsonObject sheetOf(const QJsonObject &info, int index)
{
    return info.value(QStringLiteral("sheets")).toArray().at(index).toObject();
}

/// xlrd's [type, value, xf] of a cell; type 1 text, 2 number, 3 date, 6 blank; empty when absent.
inline QJsonArray cellOf(const QJsonObject &sheet, int row, int column)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toArray();
}

inline QString formulaOf(const QJsonObject &sheet, int row, int column)
{
    return sheet.value(QStringLiteral("formulas")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toString();
}

/// Blank or absent: what an emptied cell shows to a reader.
inline bool isBlank(const QJsonObject &sheet, int row, int column)
{
    const QJsonArray c = cellOf(sheet, row, column);
    return c.isEmpty() || c[0].toInt() == 6 || (c[0].toInt() == 1 && c[1].toString().isEmpty());
}

/// xlrd's [number format, framed, wrapped] of a cell's format.
inline QJsonArray formatOf(const QJsonObject &info, const QJsonObject &sheet, int row, int column)
{
    return info.value(QStringLiteral("xfs")).toArray().at(cellOf(sheet, row, column)[2].toInt()).toArray();
}

inline QString fixtureFolder() { return QStringLiteral(VATRIX_FIXTURES_DIR "/sheets"); }

/// Writes the payment statement template to `path`, as tools/make_templates does at build time.
inline void writeStatTemplate(const QString &path)
{
    auto book = sheet::Workbook::createXls();
    QString error;
    ASSERT_TRUE(sheet::buildPaymentStatementTemplate(*book, &error)) << error.toStdString();
    ASSERT_TRUE(book->save(path, &error)) << error.toStdString();
}

}  // namespace vatrix::documents::test
