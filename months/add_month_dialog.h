#pragma once
// "Adaugare Luna": asks for a month and its year, the year of that month in the season around today
// proposed.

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
    /// Clears the answer and proposes the chosen month's year in the season (done by Execute).
    void prepare();
    QString answer() const { return answer_; }

private:
    void BitBtn1Click();
    void proposeYear();
    std::unique_ptr<Ui::TAdaugaF> ui;
    QString answer_;
};

}  // namespace vatrix
