#pragma once
// "Date Supliment": the natural gas ("G") or electricity ("E") supplement of an application:
// supplier, client code, consumption place (POD) and the contract holder. Saving asks before
// it accepts a code another application of the work month already has with the same supplier.

#include <QChar>
#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QStringListModel;

namespace Ui {
class TSelSupliment;
}

namespace vatrix {

class Session;
class Store;

struct SupplementValues {
    QString supplier;    // FURN + kind
    QString clientCode;  // CODCL + kind
    QString pod;         // POD + kind
    QString holder;      // TIT + kind
    QString holderCnp;   // CNP + kind
    bool onlySource = false;  // "Este Singura sursa de energie din locuinta" (electricity)
};

/// Distinct non-blank suppliers of this kind (FURNG, FURNE, FURNT) over every application, sorted.
QStringList SupplierSuggestions(Store &store, QChar kind);

/// Another application of the month with the same supplier and the same client code or POD.
struct CodeClash {
    QString applicant;  // SUBSEMN
    qint64 number = 0;  // NR_CERE
    QDate date;         // DATACERE
    QString clientCode, pod;
};
/// The first such application, leaving out the one being edited (`currentKey`, -2 while adding).
/// Kind "T" has no POD: only the client code is compared.
std::optional<CodeClash> FindCodeClash(Store &store, int monthKey, QChar kind, qint64 currentKey,
                                       const QString &supplier, const QString &clientCode, const QString &pod);

class TSelSupliment : public QDialog {
    Q_OBJECT
public:
    enum Answer { Cancelled = 0, Saved = 6, Deleted = 7 };

    explicit TSelSupliment(Session &session, QWidget *parent = nullptr);
    ~TSelSupliment() override;

    /// Remembers the kind, shows the POD input unless "T", refills the supplier suggestions,
    /// empties the POD and the client code, shows the single-source box (unchecked) only for "E".
    void Prepare(QChar kind);
    QChar kind() const { return kind_; }
    /// The key of the application being edited (-2 while adding); the code check leaves it out.
    void setCurrentKey(qint64 key) { currentKey_ = key; }

    void setValues(const SupplementValues &values);
    /// The inputs as they stand (texts cleaned by a save).
    SupplementValues values() const;

    /// prepareExecute, then shows the dialog modally and returns the answer.
    int Execute(const QString &title);
    /// Everything Execute does before the modal loop (separate for the tests): title label,
    /// focus on the supplier, answer 0, "&Sterge" enabled only when the supplier is not empty.
    void prepareExecute(const QString &title);
    int answer() const { return answer_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void saveClick();    // "&Memoreaza"
    void deleteClick();  // "&Sterge"

    std::unique_ptr<Ui::TSelSupliment> ui;
    Session &session_;
    QChar kind_ = u'G';
    qint64 currentKey_ = -2;
    int answer_ = Cancelled;
    QStringListModel *suppliers_ = nullptr;  // the supplier input's suggestions
};

}  // namespace vatrix
