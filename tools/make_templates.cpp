// Writes the spreadsheet templates the program carries with the program's own workbook engine.
// The build runs it (resources/CMakeLists.txt) and embeds what it writes:
//   vatrix_make_templates <folder>

#include "reports/ajpis/ajpis_templates.h"
#include "reports/dispositions/dispositions_template.h"
#include "reports/control_lists/control_list_templates.h"
#include "reports/payment_statement/payment_statement_template.h"
#include "reports/suppliers/eon_template.h"
#include "reports/treasury/treasury_templates.h"
#include "documents/sheet/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

using Builder = bool (*)(vatrix::sheet::Workbook &, QString *);

bool write(const QString &path, Builder build, bool xlsx = false)
{
    QString error;
    auto book = xlsx ? vatrix::sheet::Workbook::createXlsx() : vatrix::sheet::Workbook::createXls();
    if (!build(*book, &error) || !book->save(path, &error)) {
        std::fprintf(stderr, "%s: %s\n", path.toLocal8Bit().constData(), error.toLocal8Bit().constData());
        return false;
    }
    return true;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "%s: cannot be written\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const bool written = write(folder + QStringLiteral("/Stat.xls"), vatrix::sheet::buildPaymentStatementTemplate)
                         && write(folder + QStringLiteral("/StabilireU.xls"), vatrix::sheet::buildUniqueDispositionTemplate)
                         && write(folder + QStringLiteral("/ListaPers.xls"), vatrix::sheet::buildPersonsAgeTemplate)
                         && write(folder + QStringLiteral("/SitMem.xls"), vatrix::sheet::buildMembersSituationTemplate)
                         && write(folder + QStringLiteral("/CONTROL.xls"), vatrix::sheet::buildRiskControlTemplate)
                         && writeBytes(folder + QStringLiteral("/ModelTrz.dbf"), vatrix::treasuryTableModel())
                         && write(folder + QStringLiteral("/TrezAnx2.xls"), vatrix::buildTreasuryAnnex2Template)
                         && writeBytes(folder + QStringLiteral("/TrezAnx3.rtf"), vatrix::treasuryAnnex3Template())
                         && write(folder + QStringLiteral("/EONGaz.xlsx"), vatrix::buildEonTemplate, true)
                         && write(folder + QStringLiteral("/AJPIS.xls"), vatrix::sheet::buildAjpisTemplate)
                         && write(folder + QStringLiteral("/Anexa22.xls"), vatrix::sheet::buildAnnex22Template)
                         && write(folder + QStringLiteral("/Anexa23.xls"), vatrix::sheet::buildAnnex23Template)
                         && write(folder + QStringLiteral("/Anexa24.xls"), vatrix::sheet::buildAnnex24Template)
                         && write(folder + QStringLiteral("/Anexa25.xls"), vatrix::sheet::buildAnnex25Template)
                         && write(folder + QStringLiteral("/Anexa14.xls"), vatrix::sheet::buildAnnex14Template)
                         && write(folder + QStringLiteral("/Anexa15.xls"), vatrix::sheet::buildAnnex15Template)
                         && write(folder + QStringLiteral("/Anexa16.xls"), vatrix::sheet::buildAnnex16Template)
                         && write(folder + QStringLiteral("/Anexa17.xls"), vatrix::sheet::buildAnnex17Template);
    return written ? 0 : 1;
}
