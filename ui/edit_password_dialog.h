#pragma once
// TEditPassF, "Schimbare parola": asks for a new password of the remote backup account.

#include <QDialog>

#include <memory>

namespace Ui {
class TEditPassF;
}

namespace vatrix {

class TEditPassF : public QDialog
{
    Q_OBJECT

public:
    explicit TEditPassF(QWidget *parent = nullptr);
    ~TEditPassF() override;

    /// Shows the dialog with an empty input. True when "&Memoreaza" accepted a password, which
    /// password() then gives; false for "&Renunt", Escape or the close box.
    bool Execute();
    /// The password accepted by the last Execute (cleaned, upper case); empty otherwise.
    QString password() const { return m_password; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void memorize();

    std::unique_ptr<Ui::TEditPassF> ui;
    QString m_password;
};

}  // namespace vatrix
