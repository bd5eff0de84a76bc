#pragma once
// Checks of the codes and contact data users type: the office's fiscal code, telephone numbers
// and e-mail addresses. They answer false for anything malformed and never raise.

#include <QStringView>

namespace vatrix::validators {

/// Romanian fiscal code (CIF): blanks and a leading non-digit prefix ("RO") are ignored;
/// 3 to 10 digits whose last is the control digit of the key "753217532".
bool CheckFiscalCode(QStringView text);

/// Telephone: exactly 10 digits (other characters ignored) starting with 07, 03, 02 or 01.
bool CheckPhone(QStringView text);

/// E-mail: at least 3 characters before the first "@", only letters, digits, "-", "." and "_"
/// on both sides, a domain of non-empty labels ending in a label of 2 or 3 characters.
bool CheckEmail(QStringView text);

}  // namespace vatrix::validators
