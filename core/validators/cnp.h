#pragma once
// Romanian personal numeric code (CNP): validity, the holder's sex and birth date, and what the
// keys do in the CNP input.

#include "core/text/clock.h"
#include "core/validators/input_keys.h"

#include <QDate>
#include <QString>
#include <QStringView>

namespace vatrix::validators {

struct CnpCheck {
    bool corect = false;  ///< the code is valid
    QString sex;          ///< "masculin" or "feminin"
    QDate nascutLa;       ///< birth date; null when the text holds no date yet
};

/// The birth date in a CNP, the one reading of it for the whole program: digits 2-7 give the
/// year in the century, the month and the day; digit 1 the century (1, 2: 1900s; 3, 4: 1800s;
/// 5, 6: 2000s; 7, 8, 9, residents and foreigners, whose code carries no century: the 2000s
/// unless that date is after `today`, then the 1900s; any other digit: 1900s). Null when the
/// text has fewer than 7 characters, a non-digit in positions 2-7, or digits that make no date.
QDate CnpBirthDate(QStringView text, const QDate &today = vatrix::clock::today());

/// True when the CNP names a man: first digit 1, 5, 7 (a resident) or 9 (a foreigner), as the
/// check's sex reads it. An empty text names nobody: false (documents then use the female form).
bool CnpNamesAMan(QStringView text);

/// Checks a CNP. An empty text is valid exactly when `acceptGol` is set.
/// Digit 1 gives sex and century, digits 2-7 the birth date (as CnpBirthDate reads them, on
/// `today`); digit 13 the control digit of the key "279146358279". 3 and 4 (the 1800s) are
/// refused. A text of more than 6 characters whose date digits make no date is born 01.01.1900.
CnpCheck CheckCnp(QStringView text, bool acceptGol = false, const QDate &today = vatrix::clock::today());

/// The CNP input's own key handling: Backspace, Delete and digits; every other key leaves the
/// text alone. The input never beeps.
KeyVerdict cnpKey(const EditState &state, const InputKey &key);

/// The CNP input's maximum length.
inline constexpr int kCnpLength = 13;

}  // namespace vatrix::validators
