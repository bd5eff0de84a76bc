#pragma once
// TAlegeCere: asks the range of application numbers whose referats are printed.

#include <QDialog>

#include <memory>

namespace Ui {
class TAlegeCere;
}

namespace vatrix {

class TAlegeCere : public QDialog {
    Q_OBJECT
public:
    explicit TAlegeCere(QWidget *parent = nullptr);
    ~TAlegeCere() override;

    /// Shows the dialog modally; true when the user accepted a valid range. The numbers typed
    /// stay for the next use.
    bool Execute();

    qint64 first() const;  // Cere0
    qint64 last() const;   // Cere1

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BitBtn1Click();

    std::unique_ptr<Ui::TAlegeCere> ui;
    bool accepted_ = false;
};

}  // namespace vatrix
