#pragma once
// The treasury report's models, written by the build (tools/make_templates.cpp) and embedded:
// ModelTrz, the empty payments table in the treasury's Visual FoxPro layout; TrezAnx2, the
// list of beneficiaries (annex 2); TrezAnx3, the totals document (annex 3).

#include "core/dbf/foxpro_table.h"

#include <QByteArray>
#include <QString>

namespace vatrix::sheet {
class Workbook;
}

namespace vatrix {

/// The nine fields of the treasury's payments table, in file order.
const QList<dbf::FieldSpec> &treasuryPaymentFields();

/// ModelTrz: the payments table without records, stamped with the model's own date.
QByteArray treasuryTableModel();

/// TrezAnx2 on one sheet "Anexa2": the heading placeholders, the "#DBF" row 9 and the totals.
bool buildTreasuryAnnex2Template(sheet::Workbook &book, QString *error);

/// TrezAnx3: the RTF document of the totals by payment mode (code page 1250).
QByteArray treasuryAnnex3Template();

}  // namespace vatrix
