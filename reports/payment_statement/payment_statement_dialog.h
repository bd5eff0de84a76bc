#pragma once
// "Selectare cereri" (TTipStatF): which applications go into the payment statement, by
// locality and by the first letter of the name, and the period the statement names.

#include "reports/payment_statement/payment_statement.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TTipStatF;
}

namespace vatrix {

class Session;

class TTipStatF : public QDialog {
    Q_OBJECT
public:
    explicit TTipStatF(QWidget *parent = nullptr);
    ~TTipStatF() override;

    /// Fills the localities of the work month (first entry chosen) and, with `showPeriod`, shows
    /// the period panel with the stored CONST/PERSTAT. Separate from Execute for the tests.
    void prepare(Session &session, bool showPeriod);
    /// prepare, then shows the dialog modally; true when the user chose "&Am ales".
    bool Execute(Session &session, bool showPeriod = true);

    /// The choices as they stand.
    PaymentStatementChoice choice() const;
    bool chosen() const { return chosen_; }

private:
    void BitBtn1Click();
    std::unique_ptr<Ui::TTipStatF> ui;
    Session *session_ = nullptr;
    bool periodShown_ = false;
    bool chosen_ = false;
};

}  // namespace vatrix
