#include "documents/sheet/grid_workbook.h"

#include <QRegularExpression>

namespace vatrix::sheet {

bool isValidSheetName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 31 && !name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
}

int builtInNumberFormat(const QString &code)
{
    static const QList<QPair<QString, int>> builtIn = {{QString(), 0}, {QStringLiteral("0"), 1},
        {QStringLiteral("0.00"), 2}, {QStringLiteral("#,##0"), 3}, {QStringLiteral("#,##0.00"), 4}};
    for (const auto &b : builtIn)
        if (b.first == code)
            return b.second;
    return -1;
}

QString storedNumberFormat(const QString &code)
{
    // a bare dot in a number format is the decimal point; a date wants literal dots
    return code == QStringLiteral("dd.mm.yyyy") ? QStringLiteral("dd\\.mm\\.yyyy") : code;
}

}  // namespace vatrix::sheet
