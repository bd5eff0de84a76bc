/*
 * Turns a state with a selection into one with a plain caret, the common first step of the key
 * rules.
 */
#include "core/validators/input_keys.h"

#include <algorithm>

namespace vatrix::validators {

EditState withoutSelection(const EditState &state)
{
    if (!state.hasSelection())
        return state;
    // Keeps the caret inside the text; `remove` itself stops at the end if the length is too
    // large.
    const int start = std::clamp(state.selectionStart, 0, int(state.text.size()));
    EditState out;
    out.text = state.text;
    out.text.remove(start, state.selectionLength);
    out.cursor = start;
    return out;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace vatrix::validators
