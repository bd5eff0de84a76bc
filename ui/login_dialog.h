#pragma once
// The login prompt (TForm5) and the decision the "Administrare" button takes with it.

#include <QDialog>

#include <memory>

namespace Ui {
class TForm5;
}

namespace vatrix {

class Settings;

/// "Autentificare": one masked input for the administrator password.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm5(QWidget *parent = nullptr);
    ~TForm5() override;

    /// Shows the prompt with an empty input. True, with `password` set to the text typed, when
    /// the user confirms ("&Verifica" or Enter); false for "&Inchide", Escape or the close box.
    bool Execute(QString &password);

private:
    std::unique_ptr<Ui::TForm5> ui;
};

/// Rights of the run, never lowered once granted.
enum RightsLevel : int {
    NotLoggedIn = 0,    ///< only "Administrare" and "Iesire" are available
    UserRights = 1,     ///< the working buttons; the administration still asks for the password
    AdministratorRights = 2,
};

/// What a click on "Administrare" grants, apart from the main window's buttons.
class LoginFlow
{
public:
    /// Decides the rights after a click on "Administrare", showing the messages on the way, and
    /// returns the new level (never below `currentRights`):
    /// - already administrator: returns at once (the caller then opens the administration);
    /// - no password stored under INIT/WIN (or a value that is not a password hash): warns
    ///   "Nu aveti nicio parola!" and unlocks;
    /// - otherwise asks with `prompt`: a cancel changes nothing, an empty answer gives the user
    ///   level with "Nu aveti dreptul sa modificati datele!", a wrong one "PAROLA INCORECTA !",
    ///   the right one unlocks.
    static int Login(Settings &settings, TForm5 &prompt, int currentRights);
    // The level matters for a cancel or a wrong answer, which keep it; a flag cannot tell it.
    static int Login(Settings &, TForm5 &, bool) = delete;
};

}  // namespace vatrix
