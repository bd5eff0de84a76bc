// Writes the spreadsheet templates the program carries with the program's own workbook engine.
// The build runs it (resources/CMakeLists.txt) and embeds what it writes:
//   vatrix_make_templates <folder>

#include "documents/sheet/payment_statement_template.h"
#include "documents/sheet/workbook.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QString error;
    auto book = vatrix::sheet::Workbook::createXls();
    if (!vatrix::sheet::buildPaymentStatementTemplate(*book, &error) || !book->save(folder + QStringLiteral("/Stat.xls"), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
