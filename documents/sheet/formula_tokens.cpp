#include "documents/sheet/formula_tokens.h"

#include "documents/sheet/biff_stream.h"
#include "documents/sheet/byte_reader.h"
#include "documents/sheet/cell_reference.h"
#include "documents/sheet/cell_value.h"

#include "core/text/formats.h"

#include <QList>

namespace vatrix::sheet {

namespace {

struct Token {
    quint8 ptg = 0;
    // The class bits tell reference, value and array forms apart, so 0x24, 0x44 and 0x64 all fold
    // to 0x24 and one case handles the three.
    quint8 base = 0;     // ptg with its class bits folded to 0x20..0x3F
    qsizetype at = 0;    // first byte after the ptg byte
    // Offset into the extra data, not into the tokens; it stays -1 for tokens that have none
    // there.
    qsizetype extraAt = -1;
    qsizetype extraSize = 0;
};

// Size of an array constant in the extra data; -1 when it runs past the end.
qsizetype arrayExtraSize(const QByteArray &extra, qsizetype at)
{
    if (at + 3 > extra.size())
        return -1;
    // Both counts are stored less one: the bytes 02 01 00 mean 3 columns by 2 rows, so 6 cells
    // follow.
    const qint64 cells = qint64(quint8(extra[at]) + 1) * (getU16(extra, at + 1) + 1);
    qsizetype pos = at + 3;
    for (qint64 i = 0; i < cells; ++i) {
        if (pos >= extra.size())
            return -1;
        const quint8 type = quint8(extra[pos++]);
        // Text takes a 2-byte length, a flag byte and one or two bytes per character: 5 characters
        // need 8 or 13 bytes. The other known types fill 8 bytes each.
        if (type == 0x02) {
            if (pos + 3 > extra.size())
                return -1;
            const qsizetype chars = getU16(extra, pos) * ((extra[pos + 2] & 1) ? 2 : 1);
            pos += 3 + chars;
        } else if (type == 0x00 || type == 0x01 || type == 0x04 || type == 0x10) {
            pos += 8;
        } else {
            // The size of an unknown type cannot be told, so nothing after it could be found
            // either.
            return -1;
        }
        if (pos > extra.size())
            return -1;
    }
    return pos - at;
}

// Splits tokens; false for a truncated formula or a token this engine does not know (`unknown`).
bool tokenize(const QByteArray &t, const QByteArray &extra, QList<Token> *out, bool *unknown = nullptr)
{
    out->clear();
    // `pos` walks the tokens and `x` the extra data. The extra blocks follow one another in the
    // order of their tokens, so each must be measured to find the next.
    qsizetype pos = 0, x = 0;
    while (pos < t.size()) {
        Token tk;
        tk.ptg = quint8(t[pos]);
        tk.base = tk.ptg < 0x20 ? tk.ptg : (tk.ptg < 0x80 ? quint8(0x20 | (tk.ptg & 0x1F)) : 0xFF);
        tk.at = pos + 1;
        const qsizetype left = t.size() - tk.at;
        // Stays -1 when a token of variable length is cut off before its length can be read; the
        // check after the switch then reports damage, not an unknown token.
        qsizetype size = -1;
        // `size` counts the bytes after the ptg byte. A wrong size here would make the next
        // operand byte read as a token.
        switch (tk.base) {
        case 0x01: case 0x02: case 0x23: case 0x24: case 0x2A: case 0x2C: size = 4; break;
        case 0x1C: case 0x1D: size = 1; break;
        case 0x1E: case 0x21: case 0x29: case 0x2E: case 0x2F: size = 2; break;
        case 0x1F: case 0x25: case 0x2B: case 0x2D: size = 8; break;
        case 0x22: size = 3; break;
        case 0x26: case 0x27: case 0x28: case 0x39: case 0x3A: case 0x3C: size = 6; break;
        case 0x3B: case 0x3D: size = 10; break;
        case 0x20: size = 7; break;
        // A count byte and a flag byte come first; bit 0 of the flags doubles the character size,
        // so 5 characters take 7 or 12 bytes.
        case 0x17:
            if (left >= 2)
                size = 2 + qsizetype(quint8(t[tk.at])) * ((t[tk.at + 1] & 1) ? 2 : 1);
            break;
        // Three bytes, and with bit 0x04 a table of 2-byte entries whose count is stored less one:
        // a stored 3 gives 3 + 4 * 2 = 11 bytes.
        case 0x19:
            if (left >= 3)
                size = 3 + ((t[tk.at] & 0x04) ? (qsizetype(getU16(t, tk.at + 1)) + 1) * 2 : 0);
            break;
        default:
            // Operators, parentheses and the missing argument are a ptg byte alone.
            if (tk.base >= 0x03 && tk.base <= 0x16) {
                size = 0;
                break;
            }
            if (unknown)
                *unknown = true;
            return false;
        }
        if (size < 0 || size > left)
            return false;
        if (tk.base == 0x20 || tk.base == 0x26) {
            tk.extraAt = x;
            if (tk.base == 0x20) {
                tk.extraSize = arrayExtraSize(extra, x);
            } else {
                // A 2-byte count of rectangles, then 8 bytes for each: 3 rectangles take 26 bytes.
                tk.extraSize = x + 2 <= extra.size() ? 2 + qsizetype(getU16(extra, x)) * 8 : -1;
            }
            if (tk.extraSize < 0 || x + tk.extraSize > extra.size())
                return false;
            x += tk.extraSize;
        }
        out->append(tk);
        pos = tk.at + size;
    }
    return true;
}

}  // namespace

// Edits copies of both arrays and stores them back only after the last token has succeeded, so a
// failure halfway leaves the caller's formula intact. Changed is returned only when some row
// really got a new value.
MoveResult moveReferences(QByteArray &tokens, QByteArray &extra, const ReferenceMove &move, QString *error)
{
    QList<Token> list;
    bool unknown = false;
    if (!tokenize(tokens, extra, &list, &unknown)) {
        if (move.copy || move.hostSheet == move.targetSheet || !unknown) {
            *error = unknown ? QStringLiteral("a formula holds a token the engine cannot move")
                             : QStringLiteral("a formula is damaged");
            return MoveResult::Failed;
        }
        return MoveResult::Unchanged;  // another sheet's formula reaches this sheet only through 3-D tokens
    }
    bool changed = false;
    QByteArray t = tokens;
    QByteArray x = extra;
    // target: 1 the reference is on the sheet whose rows move, 0 another sheet, -1 cannot tell
    auto moveRow = [&](QByteArray &bytes, qsizetype at, bool relative, int target, bool areaEnd) {
        const quint16 row = getU16(bytes, at);
        qint64 r = row;
        // A relative row of a copied formula moves by copyDelta alone. An absolute one takes the
        // branch below and follows the insertion like any other reference.
        if (move.copy && relative) {
            r = row + qint64(move.copyDelta);
        } else if (row >= move.firstRow) {
            if (target == -1) {
                *error = QStringLiteral("a formula refers to a range of sheets whose rows move");
                return false;
            }
            if (target == 1)
                r = row + qint64(move.count);
        }
        if (areaEnd && row == 0xFFFF)
            r = 0xFFFF;  // an area down to the last row stays there
        // Rows are 16-bit fields. Without this check row 65535 moved down by one would wrap around
        // to row 0.
        if (r < 0 || r > 0xFFFF) {
            *error = QStringLiteral("a formula reference would move past the last row of the sheet");
            return false;
        }
        if (r != row) {
            setU16(bytes, at, quint16(r));
            changed = true;
        }
        return true;
    };
    auto moveArea = [&](QByteArray &bytes, qsizetype rows, qsizetype cols, int target) {
        // Rows 0 to 0xFFFF are left alone even in a copy, where relative ends would otherwise be
        // shifted by the delta.
        if (getU16(bytes, rows) == 0 && getU16(bytes, rows + 2) == 0xFFFF)
            return true;  // whole columns
        return moveRow(bytes, rows, getU16(bytes, cols) & 0x8000, target, false)
            && moveRow(bytes, rows + 2, getU16(bytes, cols + 2) & 0x8000, target, true);
    };
    auto xtiTarget = [&](quint16 ixti) {
        // -2 means that the sheet cannot be told. Without a callback each 3-D reference gets it,
        // and one at or below firstRow then fails the move.
        const int sheet = move.sheetOfXti ? move.sheetOfXti(ixti) : -2;
        return sheet == move.targetSheet ? 1 : (sheet == -2 ? -1 : 0);
    };
    // Tokens that carry no sheet of their own refer to the sheet that holds the formula.
    const int plainTarget = move.hostSheet == move.targetSheet ? 1 : 0;
    for (const Token &tk : list) {
        bool ok = true;
        switch (tk.base) {
        case 0x01:
        case 0x02:
            if (move.copy) {
                *error = QStringLiteral("a row that holds an array or table formula cannot be copied");
                return MoveResult::Failed;
            }
            // The token holds only the row and column of the cell where the real formula is kept.
            // When that cell moves down, the pointer has to move with it.
            if (plainTarget && getU16(t, tk.at) >= move.firstRow) {
                if (tk.base == 0x02) {
                    *error = QStringLiteral("a data table lies below the inserted rows");
                    return MoveResult::Failed;
                }
                ok = moveRow(t, tk.at, false, 1, false);
            }
            break;
        // The row comes first and the column field 2 bytes later; bit 0x8000 of the column field
        // marks the row as relative.
        case 0x24: ok = moveRow(t, tk.at, getU16(t, tk.at + 2) & 0x8000, plainTarget, false); break;
        case 0x25: ok = moveArea(t, tk.at, tk.at + 4, plainTarget); break;
        // The sheet index takes the first 2 bytes, so the fields lie 2 bytes further on than in
        // the plain token.
        case 0x3A:
            ok = moveRow(t, tk.at + 2, getU16(t, tk.at + 4) & 0x8000, xtiTarget(getU16(t, tk.at)), false);
            break;
        case 0x3B: ok = moveArea(t, tk.at + 2, tk.at + 6, xtiTarget(getU16(t, tk.at))); break;
        // These hold distances from the cell that uses them, not fixed rows, so adding `count`
        // would be wrong. In a formula of another sheet they do not reach the moving rows and may
        // stay.
        case 0x2C:
        case 0x2D:
        case 0x2E:
        case 0x2F:
            if (move.copy || plainTarget) {
                *error = QStringLiteral("a formula holds relative tokens the engine cannot move");
                return MoveResult::Failed;
            }
            break;
        case 0x26:
            if (move.copy) {
                *error = QStringLiteral("a formula with a cached area list cannot be copied");
                return MoveResult::Failed;
            }
            if (plainTarget) {
                // The rectangles lie in the extra data, hence `x` and not `t`. Each begins with
                // its first and last row; the second one starts at extraAt + 10.
                const int areas = getU16(x, tk.extraAt);
                for (int i = 0; ok && i < areas; ++i) {
                    const qsizetype at = tk.extraAt + 2 + qsizetype(i) * 8;
                    ok = moveRow(x, at, false, 1, false) && moveRow(x, at + 2, false, 1, true);
                }
            }
            break;
        default: break;
        }
        if (!ok)
            return MoveResult::Failed;
    }
    if (!changed)
        return MoveResult::Unchanged;
    tokens = t;
    extra = x;
    return MoveResult::Changed;
}

// Turns the offsets of a shared formula into real positions for the cell at `row`, `column`. The
// work is done directly in `tokens`, so after false they may be partly rewritten and should not be
// used.
bool resolveSharedTokens(QByteArray &tokens, const QByteArray &extra, int row, int column)
{
    QList<Token> list;
    if (!tokenize(tokens, extra, &list))
        return false;
    auto resolve = [&](qsizetype rowAt, qsizetype colAt) {
        const quint16 colField = getU16(tokens, colAt);
        // Only parts flagged as relative hold signed offsets. A stored row of 0xFFFF means -1, so
        // in row 9 it becomes 8.
        if (colField & 0x8000)
            setU16(tokens, rowAt, quint16(row + qint16(getU16(tokens, rowAt))));
        // The column offset is the signed low byte: 0xFE means -2 and in column 3 gives 1. The
        // result wraps within 256 columns, and both flag bits are kept, so the reference stays
        // relative.
        if (colField & 0x4000)
            setU16(tokens, colAt, (colField & 0xC000) | quint16((column + qint8(colField & 0xFF)) & 0xFF));
    };
    for (const Token &tk : list) {
        switch (tk.base) {
        case 0x2C:
            resolve(tk.at, tk.at + 2);
            // Taking 8 off the ptg gives the ordinary token of the same class and size: 0x2C
            // becomes 0x24 and 0x4C becomes 0x44.
            tokens[tk.at - 1] = char(tk.ptg - 8);
            break;
        case 0x2D:
            resolve(tk.at, tk.at + 4);
            resolve(tk.at + 2, tk.at + 6);
            tokens[tk.at - 1] = char(tk.ptg - 8);
            break;
        // The 3-D forms have no separate shared ptg, so only their fields change.
        case 0x3A: resolve(tk.at + 2, tk.at + 4); break;
        case 0x3B:
            resolve(tk.at + 2, tk.at + 6);
            resolve(tk.at + 4, tk.at + 8);
            break;
        case 0x2E:
        case 0x2F:
        case 0x01:
        case 0x02: return false;
        default: break;
        }
    }
    return true;
}

// Reads the pointer without the tokenizer: a ptg byte, then the row and column as 2-byte words.
// Either output may be null.
bool isExpReference(const QByteArray &tokens, int *baseRow, int *baseColumn)
{
    if (tokens.size() < 5 || (tokens[0] != 0x01 && tokens[0] != 0x02))
        return false;
    if (baseRow)
        *baseRow = getU16(tokens, 1);
    if (baseColumn)
        *baseColumn = getU16(tokens, 3);
    return true;
}

namespace {

struct FunctionInfo {
    // The number stored in the file for this function, so it must match the format's own
    // numbering.
    int index;
    const char *name;
    // Also chooses the token: a fixed count is implied by the function, a variable one is written
    // into the token.
    int args;  // -1: variable
};

const FunctionInfo Functions[] = {
    {0, "COUNT", -1},   {1, "IF", -1},       {2, "ISNA", 1},       {3, "ISERROR", 1},   {4, "SUM", -1},
    {5, "AVERAGE", -1}, {6, "MIN", -1},      {7, "MAX", -1},       {8, "ROW", -1},      {9, "COLUMN", -1},
    {10, "NA", 0},      {24, "ABS", 1},      {25, "INT", 1},       {27, "ROUND", 2},    {31, "MID", 3},
    {33, "VALUE", 1},
    {32, "LEN", 1},     {36, "AND", -1},     {37, "OR", -1},       {38, "NOT", 1},      {39, "MOD", 2},
    {65, "DATE", 3},    {67, "DAY", 1},      {68, "MONTH", 1},     {69, "YEAR", 1},     {74, "NOW", 0},
    {100, "CHOOSE", -1}, {111, "CHAR", 1},   {112, "LOWER", 1},    {113, "UPPER", 1},   {115, "LEFT", -1},
    {116, "RIGHT", -1}, {118, "TRIM", 1},    {169, "COUNTA", -1},
    {212, "ROUNDUP", 2}, {213, "ROUNDDOWN", 2}, {221, "TODAY", 0}, {336, "CONCATENATE", -1}, {345, "SUMIF", -1},
};

const FunctionInfo *functionByIndex(int index)
{
    for (const FunctionInfo &f : Functions)
        if (f.index == index)
            return &f;
    return nullptr;
}

const FunctionInfo *functionByName(const QString &name)
{
    for (const FunctionInfo &f : Functions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The column field holds the column in its low 14 bits and two flags that are set for relative
// parts. Row 4 with 0xC002 prints C5, and with 0x0002 it prints $C$5.
QString refText(quint16 row, quint16 col)
{
    CellReference r;
    r.row = row;
    r.column = col & 0x3FFF;
    r.rowAbsolute = !(col & 0x8000);
    r.columnAbsolute = !(col & 0x4000);
    return formatCellReference(r);
}

QString quotedSheet(const QString &name)
{
    bool plain = !name.isEmpty();
    for (QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    if (plain)
        return name + u'!';
    // Quotes inside the name are doubled, so Year's end becomes 'Year''s end'!.
    return u'\'' + QString(name).replace(u'\'', QStringLiteral("''")) + QStringLiteral("'!");
}

}  // namespace

// Operands push their text and operators join what is on the stack: 1, 2 and 0x03 leave "1+2". No
// parentheses are added for precedence, since the formula carries its own as 0x15 tokens. An empty
// result means that the formula could not be printed.
QString formulaText(const QByteArray &tokens, const QByteArray &extra,
                    const std::function<QString(quint16 ixti)> &sheetName)
{
    QList<Token> list;
    if (!tokenize(tokens, extra, &list))
        return QString();
    QStringList stack;
    // Indexed by ptg - 0x03, so the order is fixed: 0x08 picks "&".
    static const char *const Binary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
    for (const Token &tk : list) {
        const quint8 b = tk.base;
        if (b >= 0x03 && b <= 0x11) {
            if (stack.size() < 2)
                return QString();
            // The right operand was pushed last and so comes off first; swapping the two would
            // turn 5-2 into 2-5.
            const QString rhs = stack.takeLast();
            stack.last() += QLatin1String(Binary[b - 0x03]) + rhs;
        } else if (b >= 0x12 && b <= 0x15) {
            if (stack.isEmpty())
                return QString();
            if (b == 0x12)
                stack.last().prepend(u'+');
            else if (b == 0x13)
                stack.last().prepend(u'-');
            else if (b == 0x14)
                stack.last().append(u'%');
            else
                stack.last() = u'(' + stack.last() + u')';
        } else if (b == 0x16) {
            // An omitted argument is pushed as empty text so that the argument count still holds,
            // as in IF(A1,,2).
            stack.append(QString());
        } else if (b == 0x17) {
            QString s;
            qsizetype p = tk.at;
            if (!readUnicodeString(tokens, &p, true, &s))
                return QString();
            stack.append(u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"');
        } else if (b == 0x19) {
            if (tokens[tk.at] & 0x10) {  // tAttrSum: SUM of one argument
                if (stack.isEmpty())
                    return QString();
                stack.last() = QStringLiteral("SUM(") + stack.last() + u')';
            }
        } else if (b == 0x1C) {
            stack.append(CellValue::errorText(quint8(tokens[tk.at])));
        } else if (b == 0x1D) {
            stack.append(tokens[tk.at] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        } else if (b == 0x1E) {
            stack.append(QString::number(getU16(tokens, tk.at)));
        } else if (b == 0x1F) {
            ByteReader r(tokens.constData() + tk.at, 8);
            stack.append(vatrix::text::formatGeneral(r.f64()));
        } else if (b == 0x21 || b == 0x22) {
            const int index = b == 0x21 ? getU16(tokens, tk.at) : (getU16(tokens, tk.at + 1) & 0x7FFF);
            const FunctionInfo *f = functionByIndex(index);
            // The fixed form has no count and takes it from the table; a function listed as
            // variable gives -1 there and is rejected below.
            const int args = b == 0x22 ? quint8(tokens[tk.at]) & 0x7F : (f ? f->args : -1);
            if (!f || args < 0 || args > stack.size())
                return QString();
            QStringList parts = stack.mid(stack.size() - args);
            stack.resize(stack.size() - args);
            stack.append(QLatin1String(f->name) + u'(' + parts.join(u',') + u')');
        } else if (b == 0x24) {
            stack.append(refText(getU16(tokens, tk.at), getU16(tokens, tk.at + 2)));
        } else if (b == 0x25) {
            stack.append(refText(getU16(tokens, tk.at), getU16(tokens, tk.at + 4)) + u':'
                         + refText(getU16(tokens, tk.at + 2), getU16(tokens, tk.at + 6)));
        } else if (b == 0x2A || b == 0x2B) {
            stack.append(QStringLiteral("#REF!"));
        } else if (b == 0x3A || b == 0x3B) {
            const QString sheet = sheetName ? sheetName(getU16(tokens, tk.at)) : QString();
            // Printing the reference without its sheet would point it at the formula's own sheet,
            // so the whole text is given up.
            if (sheet.isEmpty())
                return QString();
            QString ref = refText(getU16(tokens, tk.at + 2), getU16(tokens, tk.at + (b == 0x3A ? 4 : 6)));
            if (b == 0x3B)
                ref += u':' + refText(getU16(tokens, tk.at + 4), getU16(tokens, tk.at + 8));
            stack.append(quotedSheet(sheet) + ref);
        } else if (b == 0x29 || b == 0x26 || b == 0x27 || b == 0x28) {
            // memory tokens only wrap the expression that follows
        } else {
            return QString();
        }
    }
    // A well-formed formula leaves exactly one text; more or none means that operands and
    // operators did not match.
    return stack.size() == 1 ? stack.first() : QString();
}

namespace {

// Recursive descent over the small formula language; emits tokens in reverse Polish order.
class FormulaCompiler {
public:
    explicit FormulaCompiler(const QString &text) : m_text(text) {}

    // For "=1+2*3" the output is 1E 01 00, 1E 02 00, 1E 03 00, 05, 03: the product is emitted
    // before the sum. `out` is set only on success.
    bool compile(QByteArray *out, QString *error)
    {
        if (m_text.startsWith(u'='))
            ++m_pos;
        // Trailing blanks are skipped before the end is checked; any other text left over is an
        // error.
        if (!expression(false) || (skipBlanks(), m_pos != m_text.size())) {
            *error = m_error.isEmpty() ? QStringLiteral("cannot read the formula \"%1\" at position %2")
                                             .arg(m_text).arg(m_pos + 1)
                                       : m_error;
            return false;
        }
        *out = m_out;
        return true;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == u' ')
            ++m_pos;
    }
    // Does not consume the character, but leaves m_pos on it when it matches, so callers step over
    // it with a plain increment.
    bool peek(QChar c)
    {
        skipBlanks();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }

    // `reference`: an argument of a function that takes references (SUM of an area)
    bool expression(bool reference) { return binary(reference, 0); }

    // The binary operator at the text's position for `level` (0: comparisons, 1: &, 2: + -,
    // 3: * /, a spreadsheet's order from loosest to tightest): its ptg and length, 0 when none.
    int binaryOperator(int level, int *length) const
    {
        static const struct {
            int level;
            const char *text;  // two-character operators before their first character alone
            quint8 ptg;
        } Operators[] = {{0, "<=", 0x0A}, {0, "<>", 0x0E}, {0, ">=", 0x0C}, {0, "<", 0x09}, {0, "=", 0x0B}, {0, ">", 0x0D},
                         {1, "&", 0x08},  {2, "+", 0x03},  {2, "-", 0x04},  {3, "*", 0x05}, {3, "/", 0x06}};
        for (const auto &op : Operators) {
            const QLatin1String text(op.text);
            if (op.level == level && QStringView(m_text).mid(m_pos).startsWith(text)) {
                *length = int(text.size());
                return op.ptg;
            }
        }
        return 0;
    }
    bool operand(bool reference, int level) { return level == 3 ? unary(reference) : binary(reference, level + 1); }
    bool binary(bool reference, int level)
    {
        if (!operand(reference, level))
            return false;
        for (;;) {
            skipBlanks();
            if (m_pos >= m_text.size())
                return true;
            int length = 0;
            const int op = binaryOperator(level, &length);
            if (!op)
                return true;
            m_pos += length;
            if (!operand(false, level))
                return false;
            putU8(m_out, op);
        }
    }
    bool unary(bool reference)
    {
        if (peek(u'-')) {
            ++m_pos;
            if (!unary(false))
                return false;
            putU8(m_out, 0x13);
            return true;
        }
        return primary(reference);
    }
    bool primary(bool reference)
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        if (c == u'(') {
            ++m_pos;
            if (!expression(false) || !peek(u')'))
                return false;
            ++m_pos;
            putU8(m_out, 0x15);
            return true;
        }
        if (c == u'"') {
            QString s;
            for (++m_pos; m_pos < m_text.size(); ++m_pos) {
                if (m_text[m_pos] == u'"') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'"') {
                        s += u'"';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                s += m_text[m_pos];
            }
            if (m_pos >= m_text.size() || s.size() > 255)
                return false;
            ++m_pos;
            putU8(m_out, 0x17);
            putU8(m_out, s.size());
            putUnicodeChars(m_out, s);
            return true;
        }
        if (c.isDigit() || c == u'.') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            const auto value = vatrix::text::parseNumber(QStringView(m_text).mid(start, m_pos - start));
            if (!value)
                return false;
            if (*value == double(int(*value)) && *value >= 0 && *value <= 65535) {
                putU8(m_out, 0x1E);
                putU16(m_out, int(*value));
            } else {
                putU8(m_out, 0x1F);
                putF64(m_out, *value);
            }
            return true;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'$'))
            ++m_pos;
        const QString word = m_text.mid(start, m_pos - start);
        if (word.isEmpty())
            return false;
        if (peek(u'('))
            return function(word);
        CellReference first;
        if (!parseCellReference(word, &first, 65536, 256)) {
            m_error = QStringLiteral("\"%1\" is not a cell reference").arg(word);
            return false;
        }
        if (peek(u':')) {
            ++m_pos;
            skipBlanks();
            const qsizetype s2 = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'$'))
                ++m_pos;
            CellReference last;
            if (!parseCellReference(QStringView(m_text).mid(s2, m_pos - s2), &last, 65536, 256))
                return false;
            putU8(m_out, reference ? 0x25 : 0x45);
            putU16(m_out, qMin(first.row, last.row));
            putU16(m_out, qMax(first.row, last.row));
            putU16(m_out, columnField(first.row <= last.row ? first : last, qMin(first.column, last.column)));
            putU16(m_out, columnField(first.row <= last.row ? last : first, qMax(first.column, last.column)));
            return true;
        }
        putU8(m_out, reference ? 0x24 : 0x44);
        putU16(m_out, first.row);
        putU16(m_out, columnField(first, first.column));
        return true;
    }
    static int columnField(const CellReference &r, int column)
    {
        return column | (r.columnAbsolute ? 0 : 0x4000) | (r.rowAbsolute ? 0 : 0x8000);
    }
    bool function(const QString &name)
    {
        const FunctionInfo *f = functionByName(name);
        if (!f) {
            m_error = QStringLiteral("the function %1 is not supported").arg(name);
            return false;
        }
        ++m_pos;  // "("
        const bool referenceArgs = f->index <= 7 || f->index == 169;
        int args = 0;
        if (!peek(u')')) {
            for (;;) {
                if (!expression(referenceArgs))
                    return false;
                ++args;
                if (peek(u',')) {
                    ++m_pos;
                    continue;
                }
                break;
            }
        }
        if (!peek(u')') || args > 30 || (f->args >= 0 && args != f->args))
            return false;
        ++m_pos;
        if (f->args >= 0) {
            putU8(m_out, 0x41);
            putU16(m_out, f->index);
        } else {
            putU8(m_out, 0x42);
            putU8(m_out, args);
            putU16(m_out, f->index);
        }
        return true;
    }

    QString m_text;
    qsizetype m_pos = 0;
    QByteArray m_out;
    // Set where the cause is known; when empty, compile reports the position that m_pos had
    // reached.
    QString m_error;
};

}  // namespace

bool compileFormula(const QString &text, QByteArray *tokens, QString *error)
{
    return FormulaCompiler(text).compile(tokens, error);
}

}  // namespace vatrix::sheet
