#pragma once
// "Modificare Nr.luni": the new number of months (1..5) of every application of the work month.
// The input keeps its last value between uses.

#include <QDialog>

#include <memory>

namespace Ui {
class TFNrLuni;
}

namespace vatrix {

class TFNrLuni : public QDialog {
    Q_OBJECT
public:
    explicit TFNrLuni(QWidget *parent = nullptr);
    ~TFNrLuni() override;

    /// Shows the dialog modally; true when a valid number was accepted (months()).
    bool Execute();
    /// The number in the input (0 when empty).
    int months() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BitBtn1Click();
    std::unique_ptr<Ui::TFNrLuni> ui;
};

}  // namespace vatrix
