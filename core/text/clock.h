#pragma once
// The one place the program reads the date and the time. Everything that needs "today" asks
// here, so a test can set the day (and the moment) the program sees without touching the
// machine's clock.

#include <QDate>
#include <QDateTime>

#include <functional>

namespace vatrix::clock {

/// The local date and time now, as the program sees it.
QDateTime now();
/// The local date now, as the program sees it.
QDate today();

/// Replaces the source of the time for the whole process (nullptr puts the system clock back).
/// Meant for tests; not thread-safe against readers running at the same moment.
void setSource(std::function<QDateTime()> source);

/// Sets a fixed moment for as long as it lives, then puts back what was there.
class FixedForScope {
public:
    explicit FixedForScope(const QDateTime &moment);
    explicit FixedForScope(const QDate &day) : FixedForScope(QDateTime(day, QTime(10, 0))) {}
    ~FixedForScope();
    FixedForScope(const FixedForScope &) = delete;
    FixedForScope &operator=(const FixedForScope &) = delete;

private:
    std::function<QDateTime()> previous_;
};

}  // namespace vatrix::clock
