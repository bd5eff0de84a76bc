/*
 * Builds cell values through named factories and turns them back into text. Booleans and error
 * codes share the number field with numbers. A formula keeps its cached result in the same text
 * and number fields, with the result's type set aside, so the accessors for plain values work on
 * it unchanged.
 */
#include "documents/sheet/cell_value.h"

#include "core/text/formats.h"

namespace vatrix::sheet {

CellValue::CellValue(Type type, double number, const QString &text) : m_text(text), m_number(number), m_type(type) {}

CellValue CellValue::text(const QString &text) { return CellValue(Type::Text, 0, text); }
CellValue CellValue::number(double value) { return CellValue(Type::Number, value, QString()); }
CellValue CellValue::boolean(bool value) { return CellValue(Type::Boolean, value ? 1 : 0, QString()); }
CellValue CellValue::error(int code) { return CellValue(Type::Error, code, QString()); }

CellValue CellValue::formula(const QString &formulaText, const CellValue &cached)
{
    // Unwrapping first means that a formula passed as the cached value contributes its own result,
    // so the cached type does not become Formula.
    CellValue v = cached.cachedValue();
    v.m_cachedType = v.m_type;
    v.m_type = Type::Formula;
    auto *formula = new Formula;
    formula->text = formulaText;
    v.m_formula = QExplicitlySharedDataPointer<const Formula>(formula);
    return v;
}

CellValue CellValue::cachedValue() const
{
    if (m_type != Type::Formula)
        return *this;
    CellValue v = *this;
    v.m_type = m_cachedType;
    // Clearing the cached type and the formula lets the copy compare equal to a plain value from a
    // factory.
    v.m_cachedType = Type::Empty;
    v.m_formula.reset();
    return v;
}

QString CellValue::errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

QString CellValue::displayText() const
{
    switch (valueType()) {
    case Type::Text: return m_text;
    case Type::Number: return vatrix::text::formatGeneral(m_number);
    case Type::Boolean: return m_number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::Error: return errorText(int(m_number));
    default: return QString();
    }
}

bool CellValue::operator==(const CellValue &other) const
{
    // Formulas compare by text, because equal formulas made separately hold different pointers.
    return m_type == other.m_type && m_cachedType == other.m_cachedType && m_text == other.m_text
        && m_number == other.m_number && formulaText() == other.formulaText();
}

}  // namespace vatrix::sheet
