#pragma once
// "Numerotare Dispozitii": asks for the range of application numbers, the first disposition number,
// the date and the category, then numbers the dispositions (disposition_numbering.h).

#include "applications/disposition_numbering.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TNrDispozF;
}

namespace vatrix {

class ActionLog;
class Store;

class TNrDispozF : public QDialog {
    Q_OBJECT
public:
    explicit TNrDispozF(QWidget *parent = nullptr);
    ~TNrDispozF() override;

    /// Sets the three numbers to 0 and the focus on the first; the date, the two boxes and the
    /// category keep their last values. With a `log`, the numbering logs itself in its change.
    /// Separate from Execute for the tests.
    void prepare(Store &store, int monthKey, ActionLog *log = nullptr);
    /// prepare, then shows the dialog modally; true when the applications were numbered.
    bool Execute(Store &store, int monthKey, ActionLog *log = nullptr);

    /// The inputs as they stand.
    DispositionNumbering numbering() const;
    bool numbered() const { return numbered_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BitBtn1Click();
    void categoryChosen(int index);

    std::unique_ptr<Ui::TNrDispozF> ui;
    Store *store_ = nullptr;
    ActionLog *log_ = nullptr;
    int monthKey_ = 0;
    bool numbered_ = false;
};

}  // namespace vatrix
