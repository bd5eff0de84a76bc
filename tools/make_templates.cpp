// Writes the spreadsheet templates the program carries (resources/templates/*.xls) with the
// program's own workbook engine. Run by hand when a template's layout changes:
//   build/tools/vatrix_make_templates resources/templates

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
