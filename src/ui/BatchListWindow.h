// TFrmLote's window: "Calculo em Lote", a modal dialog over the main window with the list
// in a grid, the run's options on top and the list tools below.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

#include "batch/TFrmLote.h"
#include "plugin/BatchListView.h"
#include "ui/Binding.h"
#include "ui/QtPrompts.h"

class QTableView;
class QSpinBox;

namespace quiravo {

// The grid's rows (the items the filter lets through) and columns over the list model.
class BatchGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit BatchGridModel(TFrmLote& lote, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The list's row shown in a grid row, and the reverse (-1 when filtered out).
    int ItemRow(int gridRow) const;
    int GridRow(int itemRow) const;

  private:
    void Reload();
    bool IsNoteColumn(int column) const;
    TFrmLote& lote_;
    std::vector<int> rows_;
};

class BatchListWindow : public QDialog, public BatchListView {
    Q_OBJECT
  public:
    BatchListWindow(QWidget* parent, const HostEnvironment& environment, Connection& connection);
    ~BatchListWindow() override;

    TFrmLote& Lote() override { return *lote_; }
    void ShowModal() override;
    QTableView& Grid() { return *grid_; }

    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildWidgets();
    void FollowCurrent(int row);

    QtPrompts prompts_;
    std::unique_ptr<TFrmLote> lote_;
    FormBinding* binding_ = nullptr;
    BatchGridModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QSpinBox* spin_ = nullptr;
    bool closed_ = false;
};

}  // namespace quiravo
