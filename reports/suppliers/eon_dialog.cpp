#include "reports/suppliers/eon_dialog.h"
#include "ui_eon_dialog.h"

#include "core/dialogs/folder_picker.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"
#include "reports/suppliers/eon_report.h"
#include "reports/output_record.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>

namespace vatrix {

TSelEON::TSelEON(Session &session, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSelEON>()), session_(session)
{
    ui->setupUi(this);
    ui->CodP->horizontalHeader()->setStretchLastSection(true);
    ui->CodP->verticalHeader()->hide();
    connect(ui->MemoBut, &QPushButton::clicked, this, &TSelEON::MemoButClick);
    connect(ui->CloseBut, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->FurnG, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        ui->NameNote->setText(name.isEmpty() ? QString() : eonNameNote(name));
    });
}

TSelEON::~TSelEON() = default;

void TSelEON::prepare()
{
    chosen_ = false;
    ui->FurnG->clear();
    ui->FurnG->addItems(eonSupplierNames(session_.store().db(), session_.workMonthKey()));
    ui->FurnG->setCurrentIndex(-1);
    const auto codes = eonPostalCodes(session_.store().db(), session_.settings(), session_.workMonthKey());
    ui->CodP->setRowCount(int(codes.size()));
    for (int row = 0; row < codes.size(); ++row) {
        auto *locality = new QTableWidgetItem(codes[row].first);
        locality->setFlags(locality->flags() & ~Qt::ItemIsEditable);
        ui->CodP->setItem(row, 0, locality);
        ui->CodP->setItem(row, 1, new QTableWidgetItem(codes[row].second));
    }
    ui->FurnG->setFocus();
}

bool TSelEON::Execute()
{
    prepare();
    exec();
    return chosen_;
}

QString TSelEON::supplier() const { return ui->FurnG->currentText(); }

void TSelEON::MemoButClick()
{
    if (ui->FurnG->currentText().isEmpty()) {
        dialogs::ShowProblem(QStringLiteral("Nu ati ales nimic!"), ui->FurnG);
        return;
    }
    // a code being typed counts
    if (QWidget *editor = ui->CodP->focusWidget(); editor && editor != ui->CodP)
        ui->CodP->setFocus();
    QList<std::pair<QString, QString>> codes;
    for (int row = 0; row < ui->CodP->rowCount(); ++row) {
        const QString code = ui->CodP->item(row, 1) ? ui->CodP->item(row, 1)->text().trimmed() : QString();
        if (code.isEmpty()) {
            ui->CodP->setCurrentCell(row, 1);
            dialogs::ShowProblem(QStringLiteral("Nu ati scris Codul postal!"), ui->CodP);
            return;
        }
        codes.append({ui->CodP->item(row, 0)->text(), code});
    }
    saveEonPostalCodes(session_.settings(), codes);
    chosen_ = true;
    accept();
}

void TSelEON::run(QWidget *parent, Session &session, const DesktopOpener &open)
{
    const QString title = QStringLiteral("Raport E-ON");
    TSelEON chooser(session, parent);
    if (!chooser.Execute())
        return;
    QString folder;
    if (!dialogs::BrowseForFolder(QStringLiteral("Alegeti directorul unde punem Raportul E-On"), folder))
        return;
    const QString target = QDir(folder).filePath(QString::fromLatin1(kEonFolder));
    if (QFileInfo::exists(target)
        && dialogs::Mesaj(title,
                          QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(target) + QStringLiteral(" exista!\rIl inlocuim?"),
                          dialogs::Da | dialogs::Nu, dialogs::Warning)
               != dialogs::ResultYes)
        return;
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Creez Raport Suplimente Gaz..."));
    progress.Begin();
    EonOutcome outcome;
    {
        const auto hide = qScopeGuard([&progress] { progress.End(); });
        outcome = writeEonReport(session, session.workMonthKey(), chooser.supplier(), folder);
    }
    if (!outcome.ok()) {
        dialogs::Mesaj(title, u'\r' + outcome.error, dialogs::OK, dialogs::Error);
        return;
    }
    if (const QString unrecorded = recordOutput(session.log(), session.store().db(), QLatin1String(kEonReport),
                                                session.workMonth(), target);
        !unrecorded.isEmpty()) {
        dialogs::Mesaj(title, unrecorded, dialogs::OK, dialogs::Error);
        return;
    }
    dialogs::Mesaj(QStringLiteral("Raport E-On Gaz"), eonDoneMessage(outcome) + u'\r' + eonNameNote(chooser.supplier()),
                   dialogs::OK, dialogs::Information);
    openFolderOrSay(title, target, open);
}

}  // namespace vatrix
