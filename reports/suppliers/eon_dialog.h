#pragma once
// "Raport E-ON Gaz Targu Mures" (TSelEON): which supplier name stands for E.ON and the postal
// code of every locality of the month, kept in Vatrix.set (CODURIP); then the E.ON report, its
// message with each workbook's rows and the folder opened.

#include "reports/document_opening.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSelEON;
}

namespace vatrix {

class Session;

class TSelEON : public QDialog {
    Q_OBJECT
public:
    explicit TSelEON(Session &session, QWidget *parent = nullptr);
    ~TSelEON() override;

    /// Fills the suppliers and the postal codes of the work month. Separate from Execute for the tests.
    void prepare();
    /// prepare, then shows the dialog; true when "&Am ales" passed (the codes are then kept).
    bool Execute();
    /// The supplier name chosen.
    QString supplier() const;

    static void run(QWidget *parent, Session &session, const DesktopOpener &open);

private:
    void MemoButClick();
    std::unique_ptr<Ui::TSelEON> ui;
    Session &session_;
    bool chosen_ = false;
};

}  // namespace vatrix
