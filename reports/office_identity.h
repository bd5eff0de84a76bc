#pragma once
// The office's identity as the reports print it, built in one place from the office settings:
// the county and the UAT each have a long text (A) and a short one (B).

#include "core/office_settings.h"

#include <QString>

namespace vatrix {

/// County code, three blanks, county name ("AB   ALBA").
QString countyTextA(const OfficeSettings &office);
/// The county name alone.
QString countyTextB(const OfficeSettings &office);
/// The UAT name alone.
QString uatTextA(const OfficeSettings &office);
/// UAT kind, a blank, UAT name ("COMUNA Sohodol").
QString uatTextB(const OfficeSettings &office);

}  // namespace vatrix
