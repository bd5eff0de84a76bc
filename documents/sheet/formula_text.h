#pragma once
// Formulas written as text (the .xlsx form, "SUM(G10:G11)+Date!B3"): moving their A1 references
// when rows are inserted or a formula is copied, the text counterpart of formula_tokens.h.

#include <QString>

namespace vatrix::sheet {

struct TextReferenceMove {
    QString targetSheet;      // the sheet whose rows move
    bool hostIsTarget = true; // the formula lives on that sheet (unqualified references point there)
    int firstRow = 0;         // 0-based: rows at or below move down by `count`
    int count = 0;
    bool copy = false;        // a copied formula: relative references move by the deltas instead
    int rowDelta = 0;
    int columnDelta = 0;
};

/// Moves the references of `formula` into `out`. False with `error` when a reference would leave
/// the sheet or names a range of sheets whose rows move.
bool moveFormulaText(const QString &formula, const TextReferenceMove &move, QString *out, QString *error);

}  // namespace vatrix::sheet
