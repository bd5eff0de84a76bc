/*
 * Builds, as a list of field specifications in column order, the layout with which tests create an
 * application table through the engine alone, without opening a store.
 */
#pragma once
// The application table's layout as the program creates it, shared by the engine's tests and
// its benchmark (the store owns the real schema).

#include "core/dbf/dbf_table.h"

namespace vatrix::dbf::test {

// Returned by value, so a caller may alter its list without affecting another's; inline lets
// several test sources include the header.
inline QList<FieldSpec> cereriFields()
{
    // The numbers are width and decimals, the width counting the decimal point: TARIF at 10, 4
    // leaves five places before the point, sign included. Names must fit the ten characters of a
    // dBASE field descriptor.
    return {Decimal("NRCRT", 12, 0), Decimal("LUNADEC", 10, 0), Decimal("LUNACRT", 10, 0), Char("SUBSEMN", 32),
            Char("CNP", 13), Char("LOCALIT", 60), Char("ADRESA", 60), Decimal("NR_MEMBRI", 5, 0),
            Decimal("TVENIT", 10, 2), Decimal("VENITM", 10, 2), Char("ASOC", 60), Char("NRCONT", 20),
            Char("L416", 1), Char("ASF", 1), Char("CUAJUT", 1), Decimal("SUMAL", 10, 2), Char("TITG", 32),
            Char("CNPG", 13), Char("FURNG", 60), Char("CODCLG", 20), Char("PODG", 20), Decimal("SUMAG", 10, 2),
            Char("TITE", 32), Char("CNPE", 13), Char("FURNE", 60), Char("CODCLE", 20), Char("PODE", 20),
            Decimal("SUMAE", 10, 2), Char("TITT", 32), Char("CNPT", 13), Char("FURNT", 60), Char("CODCLT", 20),
            Decimal("SUMAT", 10, 2), Decimal("CUANTUM", 10, 2), Decimal("NR_LUNI", 5, 0), Decimal("TOTAL", 10, 2),
            Char("NR_DISP", 16), Decimal("NR_CERE", 10, 0), Date("DATACERE"), Date("DATADISP"), Char("STATUT", 7),
            Char("CUMODIF", 1), Char("MOTIVR", 80), Char("STCIV", 2), Char("SITSCOL", 2), Decimal("NRCAM", 6, 0),
            Decimal("TARIF", 10, 4), Decimal("VALMAX", 10, 4), Char("ASIG", 1), Decimal("COPII14", 6, 0),
            Decimal("COPII18", 6, 0), Char("SITPROF", 24)};
}

}  // namespace vatrix::dbf::test
