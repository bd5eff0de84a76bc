#pragma once
// The value of one cell as the engine reads and writes it: empty, text, number (dates are
// numbers, as in the workbook), boolean, error, or a formula with its cached result.

#include <QSharedData>
#include <QString>

namespace vatrix::sheet {

class CellValue {
public:
    enum class Type : quint8 { Empty, Text, Number, Boolean, Error, Formula };

    CellValue() = default;
    static CellValue text(const QString &text);
    static CellValue number(double value);
    static CellValue boolean(bool value);
    /// `code` is the BIFF error code (0x07 #DIV/0!, 0x0F #VALUE!, 0x17 #REF!, 0x1D #NAME?,
    /// 0x24 #NUM!, 0x2A #N/A, 0x00 #NULL!).
    static CellValue error(int code);
    /// A formula (its text without "=", as far as the engine can show it) and the cached result.
    static CellValue formula(const QString &formulaText, const CellValue &cached);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    /// The type of the value a reader sees: the cached result's type for a formula.
    Type valueType() const { return m_type == Type::Formula ? m_cachedType : m_type; }

    QString textValue() const { return m_text; }
    double numberValue() const { return m_number; }
    bool boolValue() const { return m_number != 0; }
    int errorCode() const { return int(m_number); }
    QString formulaText() const { return m_formula ? m_formula->text : QString(); }
    /// The cached result of a formula; the value itself for other cells.
    CellValue cachedValue() const;

    /// The text a spreadsheet shows in General format: numbers with "." and up to 15
    /// significant digits, TRUE/FALSE, "#DIV/0!" etc.; a formula shows its cached result.
    QString displayText() const;

    static QString errorText(int code);

    bool operator==(const CellValue &other) const;

private:
    // A sheet holds many values and few formulas: the formula's text is kept apart, so that a
    // value is small.
    struct Formula : QSharedData {
        QString text;
    };
    CellValue(Type type, double number, const QString &text);
    QString m_text;
    double m_number = 0;
    QExplicitlySharedDataPointer<const Formula> m_formula;  // null unless m_type is Formula
    Type m_type = Type::Empty;
    Type m_cachedType = Type::Empty;
};

}  // namespace vatrix::sheet
