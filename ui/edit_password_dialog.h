#pragma once
// TEditPassF, "Schimbare parola": asks for a new password of the remote backup account.

#include <QDialog>
#include <QValidator>

#include <memory>

namespace Ui {
class TEditPassF;
}

namespace vatrix {

/// Turns what is typed into upper case as it is typed (the caret stays where it was).
class UpperCaseValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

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
