#pragma once
// "Lista Cereri": the applications of the work month in a read-only banded grid, searched by the
// applicant's name and sorted by any column; the launch point for adding, modifying and deleting
// an application, the month-wide operations and the printing commands.

#include "reports/list_exports/grid_export.h"
#include "reports/dispositions/dispositions.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QLabel;

namespace Ui {
class TCereriF;
}

namespace vatrix {

class BandedTable;
class QueryTableModel;
class Session;
class TNrDispozF;
class TAddLuna;
class TFNrLuni;
class TNrCereriF;
class TAlegeCere;
class TListDispF;
class TAlegeNrDisp;
struct ListColumn;
struct ColumnBand;

class TCereriF : public QDialog {
    Q_OBJECT
public:
    explicit TCereriF(Session &session, QWidget *parent = nullptr);
    ~TCereriF() override;

    /// The application editor: called with the key of the application to modify (nullopt to add
    /// one); stores the application with its members and returns its key, or nullopt when the
    /// user gave up. Unset, "Adauga cerere" and "Modifica cerere" say they are not available.
    std::function<std::optional<qint64>(std::optional<qint64> key)> editor;
    /// Asks where to save an export (suggested path, file filter); empty when cancelled.
    std::function<QString(const QString &suggested, const QString &filter)> chooseExportFile;
    /// Opens a finished document or an inquiry with the desktop's program (tests replace it).
    std::function<bool(const QString &path)> openDocument;
    /// Asks the range of application numbers for the referats; nullopt when cancelled.
    std::function<std::optional<std::pair<qint64, qint64>>()> chooseReferatRange;
    /// Asks where to write the persons table; empty when cancelled.
    std::function<QString()> choosePersonsTable;
    /// Ask the numbers of the separate dispositions and those of the unique disposition; nullopt
    /// when cancelled (tests replace the dialogs).
    std::function<std::optional<SeparateDispositionsRequest>(DispositionKind kind)> chooseDispositionRange;
    std::function<std::optional<UniqueDispositionRequest>()> chooseUniqueDisposition;

    /// The grid's columns and bands, in order.
    static const QList<ListColumn> &listColumns();
    static const QList<ColumnBand> &listBands();

    /// Reads the applications of the work month (search and sort in force) and selects the first.
    /// Separate from ShowList so that tests can look at the window without a modal loop.
    void open();
    /// Opens the list and shows the window modally.
    void ShowList();

    QueryTableModel *model() const { return model_; }
    BandedTable *grid() const;
    /// Key (NRCRT) of the current row, nullopt when the list is empty.
    std::optional<qint64> currentKey() const;
    TNrDispozF &numberingDialog() { return *numbering_; }
    TAddLuna &chooseMonthDialog() { return *chooseMonth_; }
    TFNrLuni &monthCountDialog() { return *monthCount_; }
    TNrCereriF &applicationDateDialog() { return *applicationDate_; }
    /// What "E&xporta tabel" writes: the shown columns in their order, titles, office, month.
    GridExportLayout exportLayout() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reopen(std::optional<qint64> keep);
    void updateCounterAndButtons();
    void Edit1Change(const QString &text);
    void SMDBGrid1TitleClick(int column);
    void BitBtn1Click();
    void EditCerereBClick();
    void DelCerereBClick();
    void BitBtn5Click();
    void BitBtn8Click();
    // The bulk edits of the month: carry-over, deletion of the applicants of another month, number of months.
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn4Click();
    void reopenOnLastRow();
    void BitBtn9Click();
    void BitBtn7Click();
    bool needsList(QPushButton *button);
    // The documents of the current application and of the month.
    void ListCereBClick(bool shortForm);
    void AnchAddClick();
    void AnchShowClick();
    void AnchDelClick();
    void BitBtn10Click();
    void BitBtn14Click();
    void ListDisp(DispositionKind kind);
    void ListeazaDispCum();
    void showDisposition(const DispositionOutcome &done, const QString &name);
    QString currentInquiryPath() const;
    void openOrSay(const QString &title, const QString &path);
    /// Keeps a copy of a document written to the temporary folder and opens it.
    void keepAndOpen(const QString &title, const QString &path, const QString &kind, const QString &name);

    std::unique_ptr<Ui::TCereriF> ui;
    Session &session_;
    QueryTableModel *model_;
    std::unique_ptr<TNrDispozF> numbering_;
    std::unique_ptr<TAddLuna> chooseMonth_;
    std::unique_ptr<TFNrLuni> monthCount_;  // kept: its input keeps the last number
    std::unique_ptr<TNrCereriF> applicationDate_;
    QString sortField_;
    std::unique_ptr<TAlegeCere> referatRange_;
    std::unique_ptr<TListDispF> dispositionRange_;
    std::unique_ptr<TAlegeNrDisp> uniqueDisposition_;
};

}  // namespace vatrix
