#include "core/text/clock.h"

#include <utility>

namespace vatrix::clock {

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> current;
    return current;
}
}  // namespace

QDateTime now()
{
    const auto &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

FixedForScope::FixedForScope(const QDateTime &moment) : previous_(source())
{
    source() = [moment] { return moment; };
}

FixedForScope::~FixedForScope()
{
    source() = std::move(previous_);
}

}  // namespace vatrix::clock
