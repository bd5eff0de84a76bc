#include "reports/ajpis/ajpis_window.h"

#include "core/dialogs/folder_picker.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"
#include "reports/ajpis/ajpis_report.h"
#include "reports/ajpis/ajpis_report_builder.h"
#include "reports/ajpis/period_select_dialog.h"
#include "reports/output_record.h"

#include <QDir>
#include <QScopeGuard>

namespace vatrix {

namespace {
const QString kTitle = QStringLiteral("Raport AJPIS");
}

void runAjpisReportWindow(QWidget *parent, Session &session, const DesktopOpener &open)
{
    static QString folder;
    TPerSelect period(parent);
    if (!period.Execute())
        return;
    if (!dialogs::BrowseForFolder(QStringLiteral("Alegeti directorul unde punem Raportul"), folder))
        return;
    AjpisRequest request;
    request.firstMonth = period.firstMonthKey();
    request.lastMonth = period.lastMonthKey();
    request.workMonth = session.workMonthKey();
    request.folder = folder;
    request.mayReplace = [](const QString &reportFolder) {
        return dialogs::Mesaj(kTitle,
                              QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(reportFolder)
                                  + QStringLiteral(" exista deja!\rIl inlocuim?"),
                              dialogs::Da | dialogs::Nu, dialogs::Warning)
               == dialogs::ResultYes;
    };
    dialogs::TContor &progress = dialogs::TContor::instance();
    bool begun = false;
    const auto hide = qScopeGuard([&] {
        if (begun)
            progress.End();
    });
    request.progress = [&](const QString &caption, int step, int steps) {
        if (!begun) {
            progress.setMaximum(steps);
            progress.Begin();
            begun = true;
        }
        progress.setDescr(caption);
        if (step > 0)
            progress.Step();
    };
    AjpisOutcome outcome;
    try {
        outcome = buildAjpisReport(session, request);
    } catch (const std::exception &e) {
        outcome.error = u'\r' + QString::fromUtf8(e.what());
    }
    if (begun) {  // before the message, which must not sit under the progress window
        progress.End();
        begun = false;
    }
    if (outcome.refused)
        return;
    if (!outcome.ok()) {
        dialogs::Mesaj(kTitle, outcome.error, dialogs::OK, dialogs::Error);
        return;
    }
    // the month's situation knows the report was made from this line, as for the same report from vatrix-cli
    if (const QString unrecorded = recordOutput(session.log(), session.store().db(), QLatin1String(kAjpisReport),
                                                session.workMonth(), outcome.reportFolder);
        !unrecorded.isEmpty()) {
        dialogs::Mesaj(kTitle, unrecorded, dialogs::OK, dialogs::Error);
        return;
    }
    openFolderOrSay(kTitle, outcome.reportFolder, open);
}

}  // namespace vatrix
