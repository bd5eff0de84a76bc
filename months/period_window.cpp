#include "months/period_window.h"

#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/dialogs/progress_window.h"
#include "core/session.h"
#include "months/add_month_dialog.h"
#include "months/working_months.h"
#include "ui_period_window.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>

namespace vatrix {

TPerioadaF::TPerioadaF(Session &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPerioadaF>()), session_(session)
{
    ui->setupUi(this);
    ui->Band->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    addDialog_ = new TAdaugaF(this);
    importMenu_ = new QMenu(this);
    importMenu_->addAction(QStringLiteral("Import din VMG"), this, [this] { importRegister(RegisterKind::Vmg); })
        ->setObjectName(QStringLiteral("ImportdinVMG1"));
    importMenu_->addAction(QStringLiteral("Import din ASF"), this, [this] { importRegister(RegisterKind::Asf); })
        ->setObjectName(QStringLiteral("ImportdinASF1"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPerioadaF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TPerioadaF::BitBtn2Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TPerioadaF::BitBtn5Click);
    connect(ui->ImportB, &QPushButton::clicked, this, &TPerioadaF::showImportMenu);
}

TPerioadaF::~TPerioadaF() = default;

void TPerioadaF::prepare()
{
    const WorkingMonths list(session_.folders().data);
    if (list.exists()) {
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(list.load());
    }
    // findText gives -1 when the work month is not in the list, which leaves nothing selected;
    // BitBtn2Click and BitBtn5Click both handle that state.
    ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(session_.workMonth()));
}

int TPerioadaF::Execute()
{
    prepare();
    return exec();
}

// Keeps the order of the combo box, top to bottom, which is also the order save writes to the
// file.
QStringList TPerioadaF::months() const
{
    QStringList items;
    for (int i = 0; i < ui->ComboBox1->count(); ++i)
        items << ui->ComboBox1->itemText(i);
    return items;
}

void TPerioadaF::BitBtn1Click()
{
    const QString month = addDialog_->Execute();
    if (month.isEmpty())
        return;
    // Entries are compared as text, which is enough because newMonthText writes a given month in
    // one way only, such as "03.2024".
    if (ui->ComboBox1->findText(month) >= 0) {
        dialogs::ShowProblem(QStringLiteral("Luna aleasa exista deja!"), ui->ComboBox1);
        return;
    }
    ui->ComboBox1->insertItem(0, month);
    ui->ComboBox1->setCurrentIndex(0);
    session_.setWorkMonth(month);
}

void TPerioadaF::BitBtn2Click()
{
    if (ui->ComboBox1->count() == 0) {
        dialogs::ShowProblem(QStringLiteral("Nu mai aveti ce sterge!"), ui->BitBtn2);
        return;
    }
    // a list without a chosen entry (the work month is not in it): nothing to delete
    if (ui->ComboBox1->currentIndex() < 0) {
        dialogs::ShowProblem(QStringLiteral("Alegeti luna pe care o stergeti!"), ui->ComboBox1);
        return;
    }
    const QString month = ui->ComboBox1->currentText();
    if (dialogs::Mesaj(QStringLiteral("Stergere luna"), QStringLiteral("Doriti sa sterg luna ") + month + QStringLiteral("\rcu toate cererile aferente?"),
                       dialogs::Da | dialogs::Nu, dialogs::Warning) != dialogs::ResultYes)
        return;
    if (dialogs::Mesaj(QStringLiteral("Stergere luna"),
                       QStringLiteral("Daca aveti cereri pe luna aceasta,\rLE STERG DE TOT DE TOT !!!\rStergem totusi ?"),
                       dialogs::Da | dialogs::Nu, dialogs::Warning) != dialogs::ResultYes)
        return;
    const int index = ui->ComboBox1->currentIndex();
    QStringList remaining = months();
    remaining.removeAt(index);
    // The list, the work month and the tables change together: a failure changes none of them.
    try {
        WorkingMonths::deleteMonth(session_, {month, remaining, remaining.value(0), QString()});
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const dbf::DbError *>(&e);
        dialogs::Mesaj(QStringLiteral("Stergere luna"), u'\r' + (db ? db->message() : QString::fromUtf8(e.what())),
                       dialogs::OK, dialogs::Error);
        return;
    }
    ui->ComboBox1->removeItem(index);
    ui->ComboBox1->setCurrentIndex(ui->ComboBox1->count() > 0 ? 0 : -1);
    QCoreApplication::processEvents();
}

// The list is saved before the session is touched: on failure the window stays open and the work
// month is unchanged.
void TPerioadaF::BitBtn5Click()
{
    QString error;
    if (!WorkingMonths(session_.folders().data).save(months(), &error)) {
        dialogs::Mesaj(QStringLiteral("Perioada in lucru"), error, dialogs::OK, dialogs::Error);
        return;
    }
    session_.setWorkMonth(ui->ComboBox1->currentIndex() >= 0 ? ui->ComboBox1->currentText() : QString());
    accept();
}

void TPerioadaF::showImportMenu()
{
    // The point (0, height) is the button's lower left corner, so the menu drops down below it;
    // popup returns at once, without waiting for a choice.
    importMenu_->popup(ui->ImportB->mapToGlobal(QPoint(0, ui->ImportB->height())));
}

void TPerioadaF::importRegister(RegisterKind kind)
{
    const bool vmg = kind == RegisterKind::Vmg;
    const QString archive = QFileDialog::getOpenFileName(
        this, vmg ? QStringLiteral("Alegeti o Salvare L416") : QStringLiteral("Alegeti o Salvare ASF"), QString(),
        vmg ? QStringLiteral("Salvare L416 (*.416)") : QStringLiteral("Salvare ASF (*.as2)"));
    if (archive.isEmpty())
        return;
    dialogs::TContor &progress = dialogs::TContor::instance();
    QString stage;
    const RegisterImportResult result = importRegisterArchive(
        session_.store(), session_.log(), kind, archive, session_.folders().temporary,
        [&](const QString &caption, qint64 position, qint64 maximum) {
            if (caption != stage) {
                stage = caption;
                progress.setDescr(caption);
                progress.setMaximum(int(qBound(qint64(1), maximum, qint64(1000000))));
                progress.Begin();
            }
            // the bar moves by steps; a jump of many rows is many steps
            while (progress.position() < qMin<qint64>(position, progress.maximum()))
                progress.Step();
        });
    progress.End();
    if (result.damaged)
        dialogs::Mesaj(registerDamagedTitle(kind), QStringLiteral("\rArhiva este defecta!\r") + result.error, dialogs::OK,
                       dialogs::Error);
    else if (!result.ok)
        dialogs::Mesaj(registerDamagedTitle(kind), u'\r' + result.error, dialogs::OK, dialogs::Error);
    else
        dialogs::Mesaj(registerDoneTitle(kind), QStringLiteral("\rCererile au fost importate cu succes!"), dialogs::OK,
                       dialogs::Information);
}

}  // namespace vatrix
