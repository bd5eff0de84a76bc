#pragma once
// "Adaugare Cerere" / "Modificare cerere": one application for heating aid with its applicant,
// titular, address, family members, income, period, decision and supplements. "&Memoreaza"
// checks everything; storing is separate (storeNew / storeExisting) so that the list decides
// when the data folder changes.

#include "applications/application_record.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TAddCerereF;
}

class QLineEdit;

namespace vatrix {

class Session;
class QueryTableModel;
class TAddMembru;
class TSelSupliment;

class TAddCerereF : public QDialog {
    Q_OBJECT
public:
    explicit TAddCerereF(Session &session, QWidget *parent = nullptr);
    ~TAddCerereF() override;

    /// Shows the editor for a new application; true when "&Memoreaza" accepted it.
    bool EditNew();
    /// Loads the application with this key and shows the editor; true when it was saved.
    /// False without showing anything when the application is gone.
    bool EditExisting(const QString &key);
    /// Empties the inputs and refills the suggestion lists; the civil status, education and
    /// application date keep their last values.
    void ClearFields();
    /// EditNew or EditExisting followed by the store the list expects: the key of the stored
    /// application, nullopt when the user gave up.
    std::optional<qint64> editAndStore(std::optional<qint64> key);

    // The steps of EditNew / EditExisting around the modal loop, for the tests.
    void beginNew();
    bool beginExisting(const QString &key);
    /// Ends an edit: forgets the member table of a new application that was not saved and
    /// remembers "Actualizare in cerere". Returns the saved flag.
    bool finish();

    /// Stores what was saved: a new application with its members (returns its key) or the
    /// changes of the loaded one.
    qint64 storeNew();
    void storeExisting();

    /// The application as the inputs stand (the computed amounts are filled when stored).
    ApplicationRecord record() const;
    bool saved() const { return saved_; }
    bool adding() const { return adding_; }
    QString currentKeyText() const { return currentKey_; }
    /// Attached name of the table holding this application's members.
    QString memberTable() const { return memberTable_; }

    /// Recounts members, income and children from the members list when "Actualizare in
    /// cerere" is checked.
    void RecountMembers();

    TAddMembru &memberDialog() { return *memberDialog_; }
    TSelSupliment &supplementDialog() { return *supplementDialog_; }
    QueryTableModel *membersModel() const { return members_; }

    /// The file of rejection reasons offered in the editor.
    QString reasonsFile() const;

public Q_SLOTS:
    void done(int result) override;
    /// "&Renunt", Escape and the close box: asks before throwing away what was typed or changed.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void B11Click();  // "&Memoreaza"
    bool validate();
    void CNPSolChange(const QString &text);
    void prefillFrom(const ApplicationRecord &earlier);
    void FurnizorChange(const QString &text);
    void StatutDChange(int index);
    void SupLClick();
    void SupTClick();
    void SupGBClick();
    void SupEBClick();
    void BitBtn3Click();  // "Adauga membru"
    void BitBtn4Click();  // "Modifica membru"
    void BitBtn5Click();  // "Sterge membru"
    void openMembers(std::optional<qint64> select = std::nullopt);
    void showAmounts();
    /// Percentage, monthly maximum and total of the thermal aid, as saving would store them.
    void showAidPreview();
    void loadRecord(const ApplicationRecord &r);
    void forgetTemporaryTable();
    void rememberUpdateBox();
    qint64 currentKeyValue() const { return currentKey_.toLongLong(); }
    void setApplicantName(const QString &name);

    std::unique_ptr<Ui::TAddCerereF> ui;
    Session &session_;
    std::unique_ptr<TAddMembru> memberDialog_;
    std::unique_ptr<TSelSupliment> supplementDialog_;
    QueryTableModel *members_;
    bool adding_ = true;
    bool saved_ = false;
    int prefillGuard_ = 0;
    bool nameCopyBlocked_ = false;  // the titular does not follow the applicant's name
    bool lookupBlocked_ = false;    // no tariff lookup for a supplier text the program writes
    QString currentKey_ = QStringLiteral("-2");
    // The stored members as the modification found them: a cancelled modification puts them
    // back, so that the application never disagrees with its members.
    QList<MemberRow> membersBefore_;
    bool membersChanged_ = false;
    // The inputs as the edit began, to know whether giving up loses anything.
    ApplicationRecord begun_;
    QString memberTable_;
    QString temporaryTablePath_;
    // The supplement values kept outside the inputs.
    QString gasHolder_, gasHolderCnp_, gasSupplier_, gasClientCode_, gasPod_;
    QString powerHolder_, powerHolderCnp_, powerSupplier_, powerClientCode_, powerPod_;
    Currency solidFuel_, gas_, electricity_, thermal_;
};

}  // namespace vatrix
