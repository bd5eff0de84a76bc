#pragma once
// Shared by the workbook tests: running the independent Python readers and finding fixtures.

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace vatrix::sheet::test {

/// Runs tests/sheet/data/<script> on `path` with Debian's python3 and parses its JSON output.
inline QJsonObject inspect(const QString &script, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON),
            {QStringLiteral(VATRIX_TEST_DATA_DIR) + u'/' + script, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed on " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(VATRIX_FIXTURES_DIR "/sheets/") + name;
}

inline bool fixturesPresent()
{
    return QDir(QStringLiteral(VATRIX_FIXTURES_DIR "/sheets")).exists();
}

/// The JSON cell of "row,col" in a sheet object: [type, value, xf].
inline QJsonArray cellOf(const QJsonObject &sheet, int row, int column)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toArray();
}

inline QString formulaOf(const QJsonObject &sheet, int row, int column)
{
    return sheet.value(QStringLiteral("formulas")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toString();
}

}  // namespace vatrix::sheet::test

#define SKIP_WITHOUT_FIXTURES()                                                                          \
    do {                                                                                                 \
        if (!vatrix::sheet::test::fixturesPresent())                                                     \
            GTEST_SKIP() << "the shared fixtures folder " VATRIX_FIXTURES_DIR "/sheets is absent";       \
    } while (0)
