#pragma once
// "Adaugare Luna": asks for a month of the current year.

#include <QDialog>

#include <memory>

namespace Ui {
class TAdaugaF;
}

namespace vatrix {

class TAdaugaF : public QDialog {
    Q_OBJECT
public:
    explicit TAdaugaF(QWidget *parent = nullptr);
    ~TAdaugaF() override;

    /// "MM.YYYY", or an empty text when cancelled.
    QString Execute();
    /// Clears the answer and shows the current year (done by Execute before showing).
    void prepare();
    QString answer() const { return answer_; }

private:
    void BitBtn1Click();
    std::unique_ptr<Ui::TAdaugaF> ui;
    QString answer_;
};

}  // namespace vatrix
