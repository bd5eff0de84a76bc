#pragma once
// The small start-up window ("Start...") shown while the program prepares its data.

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

namespace vatrix {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    void setStatus(const QString &text);
    void setProgress(int position, int maximum);

private:
    std::unique_ptr<Ui::TForm1> ui;
};

}  // namespace vatrix
