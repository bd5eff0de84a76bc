#pragma once
// The two questions asked before the dispositions are printed: the range of disposition numbers of
// the separate dispositions (TListDispF) and the number, dates and texts of the unique disposition
// (TAlegeNrDisp).

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TListDispF;
class TAlegeNrDisp;
}

namespace vatrix {

class Settings;

class TListDispF : public QDialog {
    Q_OBJECT
public:
    explicit TListDispF(QWidget *parent = nullptr);
    ~TListDispF() override;

    /// Sets both numbers to 1, shows the dialog modally; true when the user accepted a valid range.
    /// The date proposed is the first day of the month after the work month `workMonthKey`; it
    /// stays as the user left it while the work month stays the same.
    bool Execute(int workMonthKey);

    qint64 first() const;  // Disp0
    qint64 last() const;   // Disp1
    QDate aidStart() const;  // DataA

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void B11Click();

    std::unique_ptr<Ui::TListDispF> ui;
    bool accepted_ = false;
    int proposedFor_ = -1;  // the work month whose date DataA holds
};

class TAlegeNrDisp : public QDialog {
    Q_OBJECT
public:
    explicit TAlegeNrDisp(QWidget *parent = nullptr);
    ~TAlegeNrDisp() override;

    /// Loads the texts last typed (section DISPCUM), shows the dialog modally and, when accepted,
    /// stores them back. The number typed stays for the next use.
    bool Execute(Settings &settings);

    QString number() const;   // NrDisp, as typed
    QDate start() const;      // Data0
    QString period() const;   // Perioada
    QString paymentDate() const;  // DataPlatii
    QString court() const;    // Tribunal

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ListBClick();

    std::unique_ptr<Ui::TAlegeNrDisp> ui;
    bool accepted_ = false;
};

}  // namespace vatrix
