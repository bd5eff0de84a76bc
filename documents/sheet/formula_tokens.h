#pragma once
// BIFF8 formula tokens (the "parsed expression" of FORMULA, SHRFMLA, ARRAY and NAME records):
// moving their row references when rows are inserted or a row is copied, shown as text, and
// compiled from the small formula language the program's own workbooks use.

#include <QByteArray>
#include <QString>

#include <functional>

namespace vatrix::sheet {

/// How references move: rows at or below `firstRow` of sheet `targetSheet` move down by `count`.
/// For a copied formula (`copy`), relative row references move by `copyDelta` instead, as a
/// spreadsheet's copy does, and absolute ones follow the insertion.
struct ReferenceMove {
    int targetSheet = 0;
    int hostSheet = 0;  // the sheet that holds the formula; -1 for defined names
    int firstRow = 0;
    int count = 0;
    bool copy = false;
    int copyDelta = 0;
    int hostRow = 0;  // row of the formula's cell, for the relative tokens of shared formulas
    int hostColumn = 0;
    /// The sheet an EXTERNSHEET index names: a sheet index, -1 for another workbook or sheets
    /// the move does not touch, -2 when it spans several sheets or cannot be resolved.
    std::function<int(quint16 ixti)> sheetOfXti;
};

enum class MoveResult { Unchanged, Changed, Failed };

/// Moves the references of a formula whose tokens are `tokens` and whose extra data (array
/// constants, area caches) is `extra`. Failed (with `error`) when a reference would leave the
/// sheet, or when a token that cannot be moved refers to rows that move.
MoveResult moveReferences(QByteArray &tokens, QByteArray &extra, const ReferenceMove &move, QString *error);

/// Turns the relative tokens of a shared formula (ptgRefN, ptgAreaN) into plain references for
/// the cell at (`row`, `column`). False when the tokens cannot be read.
bool resolveSharedTokens(QByteArray &tokens, const QByteArray &extra, int row, int column);

/// True when the tokens hold ptgExp or ptgTbl: the cell is part of a shared, array or table formula.
bool isExpReference(const QByteArray &tokens, int *baseRow = nullptr, int *baseColumn = nullptr);

/// The formula as a spreadsheet writes it (no "="), or an empty text when a token is not one
/// the engine knows how to show. `sheetName` names the sheet of a 3-D reference.
QString formulaText(const QByteArray &tokens, const QByteArray &extra,
                    const std::function<QString(quint16 ixti)> &sheetName);

/// Compiles a formula of numbers, "text", A1 references and areas, the operators * / + - & and
/// the comparisons = <> < <= > >= (in a spreadsheet's order of precedence), unary minus,
/// parentheses and the functions of the engine's table (SUM, IF, DATE, YEAR, TODAY ...). False
/// with `error` when the text is not such a formula.
bool compileFormula(const QString &text, QByteArray *tokens, QString *error);

}  // namespace vatrix::sheet
