#pragma once
// "Cereri" / "Pune data la cereri": sets the application date of the work month's applications
// whose numbers fall in a range (month_carry_over.h does the change).

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TNrCereriF;
}

namespace vatrix {

class ActionLog;
class Store;

class TNrCereriF : public QDialog {
    Q_OBJECT
public:
    explicit TNrCereriF(QWidget *parent = nullptr);
    ~TNrCereriF() override;

    /// Both numbers "0", the date today, the focus on the first number. With a `log`, the change
    /// logs itself in its own transaction. Separate from Execute for the tests.
    void prepare(Store &store, const QString &workMonth, ActionLog *log = nullptr);
    /// prepare, then shows the dialog modally; it makes the change itself. True when it did.
    bool Execute(Store &store, const QString &workMonth, ActionLog *log = nullptr);
    bool dated() const { return dated_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BitBtn1Click();

    std::unique_ptr<Ui::TNrCereriF> ui;
    Store *store_ = nullptr;
    ActionLog *log_ = nullptr;
    QString workMonth_;
    bool dated_ = false;
};

}  // namespace vatrix
