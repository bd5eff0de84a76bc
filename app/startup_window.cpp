/*
 * Shows the version, a status text and a progress bar, and handles pending events after each
 * change, because the start-up work keeps the event loop busy.
 */
#include "app/startup_window.h"

#include "core/store.h"
#include "ui_startup_window.h"

#include <QCoreApplication>

namespace vatrix {

TForm1::TForm1(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QString version = QString::fromLatin1(kProgramVersion);
    // Pads with zeros to six characters: 1.002 becomes 1.0020.
    while (version.size() < 6)
        version += u'0';
    ui->VersionLabel->setText(QStringLiteral("ver. ") + version);
    setCursor(Qt::WaitCursor);
}

TForm1::~TForm1() = default;

void TForm1::setStatus(const QString &text)
{
    ui->StatusLabel->setText(text);
    QCoreApplication::processEvents();
}

void TForm1::setProgress(int position, int maximum)
{
    // The maximum goes first, since a progress bar ignores a value outside its current range.
    ui->ProgressBar->setMaximum(maximum);
    ui->ProgressBar->setValue(position);
    QCoreApplication::processEvents();
}

}  // namespace vatrix
