/*
 * Asks for the administrator password and turns the answer into a rights level. Login reads the
 * stored hash from the settings, lets TForm5 collect the text only when there is a hash to compare
 * with, and returns the level for the caller to apply; it stores nothing itself.
 */
#include "ui/login_dialog.h"

#include "core/dialogs/message_dialog.h"
#include "core/password.h"
#include "core/settings.h"
#include "ui_login_dialog.h"

#include <algorithm>

namespace vatrix {

TForm5::TForm5(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm5>())
{
    ui->setupUi(this);
}

TForm5::~TForm5() = default;

// On a cancel `password` keeps the value it came in with.
bool TForm5::Execute(QString &password)
{
    ui->Parola->clear();
    ui->Parola->setFocus();
    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed)
        password = ui->Parola->text();
    // The typed text must not stay in a hidden window.
    ui->Parola->clear();
    return confirmed;
}

int LoginFlow::Login(Settings &settings, TForm5 &prompt, int currentRights)
{
    using namespace dialogs;
    if (currentRights >= AdministratorRights)
        return AdministratorRights;

    const QString stored = settings.ReadSetting(QStringLiteral("INIT"), QStringLiteral("WIN"));
    if (!isPasswordHash(stored)) {
        Mesaj(QStringLiteral("Administrare"), QStringLiteral("\rATENTIE!\rNu aveti nicio parola!"), OK, Warning);
        return AdministratorRights;
    }

    QString answer;
    if (!prompt.Execute(answer))
        return currentRights;
    if (answer.isEmpty()) {
        Mesaj(QStringLiteral("Bine ati venit!"), QStringLiteral("Nu aveti dreptul sa modificati datele!"), OK, Warning);
        // An empty answer lifts level 0 to 1 and leaves 1 as it is; level 2 has already returned
        // above.
        return std::max(currentRights, int(UserRights));
    }
    const bool right = verifyPassword(answer, stored);
    // Overwritten only after the check, which needs the text, and before a message can hold up the
    // function.
    answer.fill(QChar(u'\0'));
    if (!right) {
        Mesaj(QStringLiteral("Greseala!"), QStringLiteral("PAROLA INCORECTA !"), OK, Error);
        return currentRights;
    }
    return AdministratorRights;
}

}  // namespace vatrix
