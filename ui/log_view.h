#pragma once
// The log viewer ("Istoric modificari date"): the entries of Log.dbf, newest selected.

#include <QDialog>

#include <memory>

namespace Ui {
class TLogView;
}

namespace vatrix {

class Store;
class QueryTableModel;

class TLogView : public QDialog {
    Q_OBJECT
public:
    explicit TLogView(QWidget *parent = nullptr);
    ~TLogView() override;

    /// Loads the entries ordered by number and selects the newest. Separate from Execute so
    /// that tests can look at the window without a modal loop.
    void load(Store &store);
    /// Loads and shows the window modally.
    void Execute(Store &store);

    QueryTableModel *model() const { return model_; }

private:
    std::unique_ptr<Ui::TLogView> ui;
    QueryTableModel *model_;
};

}  // namespace vatrix
