#pragma once
// Romanian personal numeric code (CNP): validity, the holder's sex and birth date, and what the
// keys do in the CNP input.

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

/// Checks a CNP. An empty text is valid exactly when `acceptGol` is set.
/// Digit 1 gives sex and century (1, 2: 1900s; 5, 6: 2000s; 7, 8, 9: residents and
/// foreigners, 1900s unless only the 2000s make a date, i.e. 29 February of year 00);
/// digits 2-7 the birth date; digit 13 the control digit of the key "279146358279".
/// A text of more than 6 characters whose date digits make no date is born 01.01.1900.
CnpCheck CheckCnp(QStringView text, bool acceptGol = false);

/// The CNP input's own key handling: Backspace, Delete and digits; every other key leaves the
/// text alone. The input never beeps.
KeyVerdict cnpKey(const EditState &state, const InputKey &key);

/// The CNP input's maximum length.
inline constexpr int kCnpLength = 13;

}  // namespace vatrix::validators
