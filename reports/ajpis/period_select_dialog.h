#pragma once
// TPerSelect ("Rapoarte"): the interval of months a report covers, by default the current
// heating season (1 November to 31 March, from the program's clock).

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TPerSelect;
}

namespace vatrix {

class TPerSelect : public QDialog {
    Q_OBJECT
public:
    explicit TPerSelect(QWidget *parent = nullptr);
    ~TPerSelect() override;

    /// Clears the answer, focuses the start date, shows the dialog modally; true when chosen.
    bool Execute();
    bool chosen() const { return chosen_; }
    QDate first() const;
    QDate last() const;
    /// The month keys of the two dates.
    int firstMonthKey() const { return first().year() * 12 + first().month() - 1; }
    int lastMonthKey() const { return last().year() * 12 + last().month() - 1; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void MemoButClick();
    std::unique_ptr<Ui::TPerSelect> ui;
    bool chosen_ = false;
};

}  // namespace vatrix
