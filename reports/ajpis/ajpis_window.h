#pragma once
// "Raport AJPIS" from the main window, after its settings check: the interval, the folder, the
// replacement question, the progress window, and the report folder opened at the end.

#include "reports/document_opening.h"

class QWidget;

namespace vatrix {

class Session;

/// Runs the report as the menu does, once CheckReportSettings passed; the folder chosen is
/// proposed again next time.
void runAjpisReportWindow(QWidget *parent, Session &session, const DesktopOpener &open);

}  // namespace vatrix
