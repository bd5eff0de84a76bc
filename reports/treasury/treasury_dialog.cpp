#include "reports/treasury/treasury_dialog.h"
#include "ui_treasury_dialog.h"

#include "core/dialogs/folder_picker.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"
#include "core/text/clock.h"
#include "core/text/formats.h"
#include "reports/payment_statement/payment_statement_dialog.h"
#include "reports/output_record.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace vatrix {

namespace {
const QString kTitle = QStringLiteral("Raport Trezorerie");
}

TRTrez::TRTrez(Session &session, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TRTrez>()), session_(session)
{
    ui->setupUi(this);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TRTrez::BitBtn1Click);
    connect(ui->CancelBut, &QPushButton::clicked, this, &QDialog::reject);
}

TRTrez::~TRTrez() = default;

bool TRTrez::Execute()
{
    ui->DataVirarii->setDate(clock::today());
    chosen_ = false;
    exec();
    return chosen_;
}

void TRTrez::BitBtn1Click()
{
    TTipStatF selection(this);
    if (!selection.Execute(session_, false))
        return;
    QString folder = folder_;
    if (!dialogs::BrowseForFolder(QStringLiteral("Unde punem Raportarea?"), folder))
        return;
    const QString target = QDir(folder).filePath(QString::fromLatin1(kTreasuryFolder));
    if (QFileInfo::exists(target)
        && dialogs::Mesaj(kTitle,
                          QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(target) + QStringLiteral(" exista!\rIl inlocuim?"),
                          dialogs::Da | dialogs::Nu, dialogs::Warning)
               != dialogs::ResultYes)
        return;
    const PaymentStatementChoice picked = selection.choice();
    choice_.locality = picked.locality;
    choice_.firstLetter = picked.firstLetter;
    choice_.lastLetter = picked.lastLetter;
    choice_.transferDate = ui->DataVirarii->date();
    folder_ = folder;
    chosen_ = true;
    accept();
}

void TRTrez::run(QWidget *parent, Session &session, const DesktopOpener &open)
{
    TRTrez window(session, parent);
    if (!window.Execute())
        return;
    session.settings().WriteSetting(QStringLiteral("CONST"), QStringLiteral("DATAV"), text::formatDate(window.choice().transferDate));
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Creez DBF-ul..."));
    progress.Begin();
    TreasuryOutcome outcome;
    {
        const auto hide = qScopeGuard([&progress] { progress.End(); });
        outcome = writeTreasuryReport(session, session.workMonthKey(), window.choice(), window.folder(),
                                      [&progress](qint64 done, qint64 all) {
                                          progress.setMaximum(int(all / 50));
                                          if (done && done % 50 == 0)
                                              progress.Step();
                                      });
    }
    if (!outcome.ok()) {
        // the folder in use keeps its files: the set is put in place whole or not at all
        dialogs::Mesaj(kTitle, u'\r' + outcome.error + QStringLiteral("\rInchideti fisierele deschise si reincercati!"),
                       dialogs::OK, dialogs::Error);
        return;
    }
    const QString made = QDir(window.folder()).filePath(QString::fromLatin1(kTreasuryFolder));
    if (const QString unrecorded = recordOutput(session.log(), session.store().db(), QLatin1String(kTreasuryReport),
                                                session.workMonth(), made);
        !unrecorded.isEmpty()) {
        dialogs::Mesaj(kTitle, unrecorded, dialogs::OK, dialogs::Error);
        return;
    }
    openFolderOrSay(kTitle, made, open);
}

}  // namespace vatrix
