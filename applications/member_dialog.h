#pragma once
// "Date membru": one family member of an application (name, CNP, monthly income, role). Saving
// refuses a CNP that already belongs to a member of another application of the work month.

#include "core/text/currency.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QKeyEvent;

namespace Ui {
class TAddMembru;
}

namespace vatrix {

class Session;
class Store;

/// The roles of the "Calitate" list, in order: "beneficiar", "partener", "adult", "copil".
const QStringList &MemberRoles();

struct MemberValues {
    QString name;
    QString cnp;
    Currency income;
    QString role = QStringLiteral("beneficiar");
};

/// The application of the month (key) that already has a member with this CNP.
struct MemberClash {
    qint64 number = 0;  // NR_CERE
    QDate date;         // DATACERE
};
/// The first member of the month's applications with `cnp`, leaving out member `exceptMember`.
std::optional<MemberClash> FindMemberInMonth(Store &store, int monthKey, const QString &cnp,
                                             std::optional<qint64> exceptMember);

class TAddMembru : public QDialog {
    Q_OBJECT
public:
    explicit TAddMembru(Session &session, QWidget *parent = nullptr);
    ~TAddMembru() override;

    /// Fills the inputs (the role must be one of MemberRoles()).
    void setValues(const MemberValues &values);
    /// The inputs as they stand: the name cleaned, the income from its numeric value.
    MemberValues values() const;

    /// prepare, then shows the dialog modally; true when "Memoreaza" saved.
    bool Execute(const QString &title, const QString &memberKey);
    /// Everything Execute does before the modal loop (separate for the tests): the title, the
    /// emptied inputs when adding with "Goleste casutele" checked, the saved flag off.
    void prepare(const QString &title, const QString &memberKey);
    bool saved() const { return saved_; }

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void B1Click();  // "Memoreaza"
    void clearInputs();

    std::unique_ptr<Ui::TAddMembru> ui;
    Session &session_;
    QString memberKey_;
    bool saved_ = false;
};

}  // namespace vatrix
