#pragma once
// "Alegeti luna": one of the working months other than the work month, for the carry-over and
// the deletion of the applications that exist in another month.

#include <QDialog>

#include <memory>

namespace Ui {
class TAddLuna;
}

namespace vatrix {

class TAddLuna : public QDialog {
    Q_OBJECT
public:
    explicit TAddLuna(QWidget *parent = nullptr);
    ~TAddLuna() override;

    /// Caption `title`, the months of Luni.lst in `dataFolder` without `workMonth`, the first
    /// selected. Separate from Execute for the tests.
    void prepare(const QString &title, const QString &dataFolder, const QString &workMonth);
    /// prepare, then shows the dialog modally; true when a month was chosen (chosenMonth()).
    bool Execute(const QString &title, const QString &dataFolder, const QString &workMonth);
    /// The chosen text MM.YYYY.
    QString chosenMonth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BitBtn1Click();
    std::unique_ptr<Ui::TAddLuna> ui;
};

}  // namespace vatrix
