#pragma once
// The working months window ("Perioada in lucru"): choose, add and delete the months the
// office works on; the chosen one becomes the work month.

#include "months/register_import.h"

#include <QDialog>

#include <memory>

class QMenu;

namespace Ui {
class TPerioadaF;
}

namespace vatrix {

class Session;
class TAdaugaF;

class TPerioadaF : public QDialog {
    Q_OBJECT
public:
    explicit TPerioadaF(Session &session, QWidget *parent = nullptr);
    ~TPerioadaF() override;

    /// Fills the list from Luni.lst (when the file exists), selects the work month, shows the window.
    int Execute();
    /// The same preparation without the modal loop (for tests and Execute).
    void prepare();

    QStringList months() const;
    TAdaugaF *addDialog() const { return addDialog_; }
    QMenu *importMenu() const { return importMenu_; }

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn5Click();
    void showImportMenu();
    /// "Import din VMG" / "Import din ASF": the archive chosen, imported, the outcome said.
    void importRegister(RegisterKind kind);

    std::unique_ptr<Ui::TPerioadaF> ui;
    Session &session_;
    TAdaugaF *addDialog_;
    QMenu *importMenu_;
};

}  // namespace vatrix
