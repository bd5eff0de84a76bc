#include "reports/office_identity.h"

namespace vatrix {

QString countyTextA(const OfficeSettings &office)
{
    return office.countyCode + QStringLiteral("   ") + office.county;
}

QString countyTextB(const OfficeSettings &office)
{
    return office.county;
}

QString uatTextA(const OfficeSettings &office)
{
    return office.uatName;
}

QString uatTextB(const OfficeSettings &office)
{
    return office.uatKind + u' ' + office.uatName;
}

}  // namespace vatrix
