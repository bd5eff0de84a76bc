#pragma once
// "Raport trezorerie" (TRTrez): the transfer date, the applications chosen (TTipStatF) and the
// folder, with the question before an existing "Termica_Trezorerie" is replaced; then the
// report, its message and the folder opened.

#include "reports/document_opening.h"
#include "reports/treasury/treasury_report.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TRTrez;
}

namespace vatrix {

class Session;

class TRTrez : public QDialog {
    Q_OBJECT
public:
    explicit TRTrez(Session &session, QWidget *parent = nullptr);
    ~TRTrez() override;

    /// Sets the date to today and shows the window; true when "Creaza Raport" chose everything.
    bool Execute();
    /// What was chosen, the transfer date included.
    const TreasuryChoice &choice() const { return choice_; }
    /// The folder chosen, in which Termica_Trezorerie is made.
    const QString &folder() const { return folder_; }

    /// The whole command of the menu: the window, the report, its message, the folder opened.
    static void run(QWidget *parent, Session &session, const DesktopOpener &open);

private:
    void BitBtn1Click();
    std::unique_ptr<Ui::TRTrez> ui;
    Session &session_;
    TreasuryChoice choice_;
    QString folder_;
    bool chosen_ = false;
};

}  // namespace vatrix
