#pragma once
// The AJPIS report's tests: a data folder made by the program's own store with the data-folder
// templates in place, applications inserted column by column, the report run into a folder, and
// its workbooks read back by xlrd.

#include "core/embedded_files.h"
#include "core/text/clock.h"
#include "core/text/month_key.h"
#include "documents/documents_test_support.h"
#include "months/working_months.h"
#include "reports/ajpis/ajpis_report_builder.h"
#include "windows/session_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <utility>

namespace vatrix::testing {

struct AjpisFixture : SessionFixture {
    int november = 0;  // of the heating season the program's clock is in
    QString out = root.filePath("Rapoarte");
    qint64 nextKey = 1;

    AjpisFixture()
    {
        const QDate start = heatingSeason(clock::today()).first;
        november = start.year() * 12 + start.month() - 1;
        session->setWorkMonth(MonthText(november + 1));
        office.uatName = QStringLiteral("VALEA MARE");
        office.county = QStringLiteral("ARGES");
        office.countyCode = QStringLiteral("AG");
        office.fiscalCode = QStringLiteral("4122183");
        office.mayor = QStringLiteral("POPESCU ION");
        office.preparedBy = QStringLiteral("IONESCU MARIA");
        WriteMissingFiles(program, data);
        QDir().mkpath(out);
    }

    /// Inserts one application: each column with its value, the rest left blank.
    qint64 insert(std::initializer_list<std::pair<const char *, QVariant>> columns)
    {
        QStringList names{QStringLiteral("NRCRT")};
        QVariantList values{nextKey};
        for (const auto &[name, value] : columns) {
            names << QString::fromLatin1(name);
            values << value;
        }
        const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(u',');
        store->db().exec(QStringLiteral("INSERT INTO Cereri (%1) VALUES (%2)").arg(names.join(u','), marks), values);
        return nextKey++;
    }

    AjpisOutcome run(const QString &folder = {})
    {
        AjpisRequest request;
        request.firstMonth = november;
        request.lastMonth = november + 4;
        request.workMonth = november + 1;
        request.folder = folder.isEmpty() ? out : folder;
        return buildAjpisReport(*session, request);
    }

    QString annex(const QString &name) const { return QDir(out).filePath(QStringLiteral("TERMICA_AJPIS/") + name); }
};

/// The workbook as xlrd reads it.
inline QJsonObject readBack(const QString &path) { return documents::test::inspect(QStringLiteral("read_xls.py"), path); }

/// A cell's number as xlrd reads it; NaN when the cell holds no number.
inline double numberAt(const QJsonObject &sheet, int row, int column)
{
    const QJsonArray cell = documents::test::cellOf(sheet, row, column);
    return cell.size() >= 2 && cell[0].toInt() == 2 ? cell[1].toDouble() : std::nan("");
}

inline QString textAt(const QJsonObject &sheet, int row, int column)
{
    const QJsonArray cell = documents::test::cellOf(sheet, row, column);
    return cell.size() >= 2 && cell[0].toInt() == 1 ? cell[1].toString() : QString();
}

}  // namespace vatrix::testing
