#pragma once
// Numeric amounts typed by users: their value, whether a text fits the integer/decimal masks,
// and what the keys do in the numeric input. The decimal separator is always ".".

#include "core/validators/input_keys.h"

#include <QStringView>

namespace vatrix::validators {

/// Limits of a numeric input.
struct NumericMask {
    /// |maskInt| digits at most before the separator; > 0 also forbids "-";
    /// 0 together with maskZec 0 means no limits.
    int maskInt = 0;
    /// Decimals at most; 0 forbids the separator.
    int maskZec = 0;
    /// The input's maximum length.
    int maxLength = 10;
};

/// The text as a number: ".5" is 0.5, "-.5" is -0.5; a text that is no number gives 0.
double NumericValue(QStringView text);

/// Whether a text fits the masks (one leading "-" ignored; "00..." never fits; the empty text
/// always fits).
bool numericTextFits(QStringView text, int maskInt, int maskZec);

/// The numeric input's key handling. Refused keys leave the text as it was and beep;
/// Delete does nothing.
KeyVerdict numericKey(const EditState &state, const InputKey &key, const NumericMask &mask);

}  // namespace vatrix::validators
