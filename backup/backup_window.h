#pragma once
// "Copie - inlocuieste baza de date": a copy of the data folder on demand, and the restore of
// an earlier copy.

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TForm21;
}

namespace vatrix {

class Session;

class TForm21 : public QDialog {
    Q_OBJECT
public:
    explicit TForm21(Session &session, QWidget *parent = nullptr);
    ~TForm21() override;

    /// Shows the window; true when a restore replaced the data folder (the program must end).
    bool Execute();

    /// The file choosers (tests replace them): the save dialog and the open dialog; an empty
    /// answer is a cancel.
    std::function<QString()> chooseSaveTarget;
    std::function<QString()> chooseArchiveToLoad;

    void SaveBClick();
    void LoadBClick();
    bool restored() const { return restored_; }

private:
    std::unique_ptr<Ui::TForm21> ui;
    Session &session_;
    bool restored_ = false;
};

}  // namespace vatrix
