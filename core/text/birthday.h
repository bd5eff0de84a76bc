#pragma once
// Ages by birthday: the day a person reaches an age, the same rule wherever the program counts
// adults and children.

#include <QDate>

namespace vatrix::text {

/// The day someone born on `born` turns `years` old: the same day and month `years` later. One
/// born on 29 February reaches it on 1 March in a common year (the day after 28 February).
/// Null when `born` is.
QDate dayTurning(const QDate &born, int years);

}  // namespace vatrix::text
