#pragma once
// "Situatia lunii": what the office still owes for the work month (reports/month_status.h), each
// line not done with the button that does it.

#include <QDialog>

#include <functional>
#include <memory>

class QTableWidget;

namespace Ui {
class TMonthStatusF;
}

namespace vatrix {

class Session;

class TMonthStatusF : public QDialog {
    Q_OBJECT
public:
    /// `act` does what a line's button names: a report's name, "dispozitii", "situatie-plati",
    /// "numerotare" or "salvare", the same as the menu would; the lines are read again after it.
    TMonthStatusF(Session &session, std::function<void(const QString &action)> act, QWidget *parent = nullptr);
    ~TMonthStatusF() override;

    /// Reads the situation of the work month into the lines (a table error is told).
    void load();
    QTableWidget *lines() const;

private:
    void addLine(const QString &what, const QString &state, const QString &made, const QString &place,
                 const QString &action = {}, const QString &button = {});

    std::unique_ptr<Ui::TMonthStatusF> ui;
    Session &session_;
    std::function<void(const QString &)> act_;
};

}  // namespace vatrix
