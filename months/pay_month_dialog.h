#pragma once
// "Alegeti luna": a month of the heating season (November to March) with, when asked for, a year;
// the month of payment that a report names.

#include <QDialog>

#include <memory>

namespace Ui {
class TSelLuna;
}

namespace vatrix {

class TSelLuna : public QDialog {
    Q_OBJECT
public:
    explicit TSelLuna(QWidget *parent = nullptr);
    ~TSelLuna() override;

    /// Clears the answer, proposes the month of payment of the work month `workMonthKey` and
    /// shows or hides the year (done by Execute before showing).
    void prepare(bool showYear, int workMonthKey);
    /// prepare, then shows the dialog modally; true when a month was chosen.
    bool Execute(bool showYear, int workMonthKey);
    bool chosen() const { return chosen_; }
    /// The chosen month on two digits: "11", "12", "01", "02", "03".
    QString MonthNumber() const;
    /// The text of the year field.
    QString yearText() const;

private:
    void BitBtn3Click();
    std::unique_ptr<Ui::TSelLuna> ui;
    bool chosen_ = false;
};

}  // namespace vatrix
