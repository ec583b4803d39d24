/*
 * Shows the batch list as a modal dialog: a table model reads the list held by lote_, and the
 * window builds widgets that are tied to lote_'s controls by object name. The model keeps the rows
 * the filter lets through as a map from grid row to list row, and cell texts, edits, remarks and
 * the selection pass through that map. Edits go down to lote_, whose signals bring changes back to
 * the grid. Setup has a fixed order: lote_, widgets, binding, then the start handler. Closing goes
 * through done(), which can turn it into an import cancel.
 */
#include "ui/BatchListWindow.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "ui/NumericEdit.h"

namespace quiravo {

BatchGridModel::BatchGridModel(TFrmLote& lote, QObject* parent)
    : QAbstractTableModel(parent), lote_(lote) {
    Reload();
    // The map is rebuilt between begin and end of the reset, so views drop their old indexes
    // before the row numbers change meaning.
    connect(&lote_.csDados, &BatchList::reset, this, [this] {
        beginResetModel();
        Reload();
        endResetModel();
    });
    // The signal carries a list row, which has to be turned into a grid row; a change to a
    // filtered-out item is ignored. The loop does not stop at the first match, so a field shown in
    // two columns is refreshed in both.
    connect(&lote_.csDados, &BatchList::itemChanged, this, [this](int row, int field) {
        const int gridRow = GridRow(row);
        if (gridRow < 0) return;
        for (int column = 0; column < static_cast<int>(lote_.GridColumns.size()); ++column)
            if (lote_.GridColumns[column].field == field)
                emit dataChanged(index(gridRow, column), index(gridRow, column));
    });
    for (int column = 0; column < static_cast<int>(lote_.GridColumns.size()); ++column)
        connect(lote_.GridColumns[column].column, &Control::changed, this,
                [this, column] { emit headerDataChanged(Qt::Horizontal, column, column); });
}

// The position in rows_ is the grid row and the value is the list row. With visible rows 0, 3 and
// 7, ItemRow(1) gives 3, GridRow(3) gives 1 and GridRow(2) gives -1.
void BatchGridModel::Reload() {
    rows_ = lote_.csDados.VisibleRows();
}

int BatchGridModel::ItemRow(int gridRow) const {
    return gridRow >= 0 && gridRow < static_cast<int>(rows_.size()) ? rows_[gridRow] : -1;
}

int BatchGridModel::GridRow(int itemRow) const {
    const auto at = std::find(rows_.begin(), rows_.end(), itemRow);
    return at == rows_.end() ? -1 : static_cast<int>(at - rows_.begin());
}

int BatchGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// The remarks column exists while there are result notes and comes right after the list's own
// columns: with 12 of those it has index 12, which is what IsNoteColumn tests.
int BatchGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(lote_.GridColumns.size()) + (lote_.ResultNotes.empty() ? 0 : 1);
}

bool BatchGridModel::IsNoteColumn(int column) const {
    return column >= static_cast<int>(lote_.GridColumns.size());
}

QVariant BatchGridModel::data(const QModelIndex& index, int role) const {
    const int row = ItemRow(index.row());
    // The map is a copy taken at the last reset, so a row number is checked against the list's
    // present size before it is used.
    if (row < 0 || row >= lote_.csDados.Count()) return {};
    if (IsNoteColumn(index.column())) {
        // Notes are looked up by list row, not grid row, so a remark stays with its item when the
        // filter changes. There may be fewer notes than items.
        if (role != Qt::DisplayRole || row >= static_cast<int>(lote_.ResultNotes.size())) return {};
        return lote_.ResultNotes[row];
    }
    const int field = lote_.GridColumns[index.column()].field;
    if (role == Qt::DisplayRole || role == Qt::EditRole) return lote_.csDados.Text(row, field);
    if (role == Qt::TextAlignmentRole)
        return FieldOf(field).type == FieldType::String
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool BatchGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    const int row = ItemRow(index.row());
    if (row < 0 || IsNoteColumn(index.column())) return false;
    const int field = lote_.GridColumns[index.column()].field;
    bool accepted = false;
    // The result stays false unless EditCell runs and accepts the text. dataChanged is not emitted
    // here; it comes from the itemChanged handler in the constructor.
    lote_.Run([&] { accepted = lote_.EditCell(row, field, value.toString()); });
    return accepted;
}

Qt::ItemFlags BatchGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && !IsNoteColumn(index.column()) &&
        !lote_.GridColumns[index.column()].readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant BatchGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Numbers the grid rows from 1, so an item's number depends on the filter.
    if (orientation == Qt::Vertical) return section + 1;
    if (IsNoteColumn(section)) return TFrmLote::kResultTitle;
    return lote_.GridColumns[section].column->text();
}

BatchListWindow::BatchListWindow(QWidget* parent, const HostEnvironment& environment,
                                 Connection& connection)
    : QDialog(parent), prompts_(this) {
    // The binding compares this name with the control names to find the control that stands for
    // the window itself.
    setObjectName(QStringLiteral("TFrmLote"));
    setWindowTitle(TFrmLote::kCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    // Must exist before BuildWidgets, which reads its columns, menu items and start value.
    lote_ = std::make_unique<TFrmLote>(environment, prompts_, connection);
    BuildWidgets();
    binding_ = new FormBinding(lote_->Form(), *this, lote_->Errors(), nullptr);
    binding_->BindAll();
    // The code panel's size follows its captions, which the binding has just put in.
    if (auto* panel = findChild<QFrame*>(QStringLiteral("Panel1"))) panel->adjustSize();
    connect(&lote_->Form(), &FormModel::closeRequested, this, [this](bool accepted) {
        if (accepted)
            accept();
        else
            reject();
    });
    // Runs after the binding and the close connection are in place, so what the start handler
    // changes in the controls reaches the widgets.
    lote_->Run([this] { lote_->FormCreate(); });
    resize(1220, 640);
}

BatchListWindow::~BatchListWindow() {
    // Hidden while the list still exists: the grid asks its model on the way out.
    hide();
    // The binding refers to the form and error sink of lote_. As a child of the window it would
    // otherwise be deleted after the members, when lote_ is already gone.
    delete binding_;
    binding_ = nullptr;
    // The grid must not read the list while the window's children go.
    grid_->setModel(nullptr);
}

// Buttons, check boxes and labels get an object name but no text: BindAll finds them by that name
// and fills in caption and state. A misspelt name leaves the widget unbound without an error.
void BatchListWindow::BuildWidgets() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    auto* top = new QHBoxLayout;
    auto* import = new QPushButton(this);
    import->setObjectName(QStringLiteral("Button1"));
    top->addWidget(import);
    // A button that drops a menu of its items; the entry picked runs the model's handler.
    auto menuButton = [this](Control& control) {
        auto* button = new QToolButton(this);
        button->setObjectName(control.name());
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        auto* menu = new QMenu(button);
        // The items are read once, while the window is built; entries added to the control later
        // do not appear in the menu. The entry is captured by copy because the handler runs long
        // after the loop.
        for (const QString& entry : control.items())
            menu->addAction(entry, this, [this, &control, entry] {
                lote_->Run([&] { lote_->MenuEntryClick(control, entry); });
            });
        button->setMenu(menu);
        return button;
    };
    top->addWidget(menuButton(lote_->btnPromo));
    for (const char* name :
         {"eNaoCalcular", "eLucroNegativo", "eSalvarPrecos", "eMaiorValor", "eValorMinimo"}) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(name));
        top->addWidget(box);
    }
    top->addStretch();
    root->addLayout(top);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    model_ = new BatchGridModel(*lote_, grid_);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->horizontalHeader()->setDefaultSectionSize(74);
    grid_->setColumnWidth(2, 260);
    // The result window's remarks, when there are any, in a wide last column.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (!lote_->ResultNotes.empty())
            grid_->setColumnWidth(static_cast<int>(lote_->GridColumns.size()), 420);
    });
    for (int column = 0; column < static_cast<int>(lote_->GridColumns.size()); ++column) {
        Control* control = lote_->GridColumns[column].column;
        // The present visibility is applied by hand, since the signal reports just later changes.
        grid_->setColumnHidden(column, !control->visible());
        connect(control, &Control::changed, grid_,
                [this, column, control] { grid_->setColumnHidden(column, !control->visible()); });
    }
    // Has to come after setModel, which gives the grid a new selection model. The comparison with
    // Current() keeps this handler and FollowCurrent from answering each other; an invalid index
    // maps to -1 and is ignored.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = model_->ItemRow(current.row());
                if (row >= 0 && row != lote_->csDados.Current()) lote_->csDados.SetCurrent(row);
            });
    connect(&lote_->csDados, &BatchList::currentChanged, this, &BatchListWindow::FollowCurrent);
    // A reset clears the grid's current index, so the list's current item is selected again once
    // the map is rebuilt.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { FollowCurrent(lote_->csDados.Current()); });
    root->addWidget(grid_, 1);

    auto label = [this](const char* name) {
        auto* widget = new QLabel(this);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    // The import's progress: the row being read, its text and the cancel button.
    auto* importBar = new QHBoxLayout;
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("pbImportacao"));
    progress->setVisible(false);
    progress->setMaximumWidth(360);
    importBar->addWidget(progress);
    // A width of its own: a text that changes on every row must not lay the window out again.
    auto* importText = label("lblImportacao");
    importText->setFixedWidth(640);
    importBar->addWidget(importText);
    importBar->addStretch();
    auto* cancelImport = new QPushButton(this);
    cancelImport->setObjectName(QStringLiteral("btCancelarImportacao"));
    cancelImport->setAutoDefault(false);
    importBar->addWidget(cancelImport);
    // While the import lets the window paint, its cancel button and the window's close
    // (which cancels too) still answer.
    prompts_.KeepLive(cancelImport);
    prompts_.KeepLive(this);
    root->addLayout(importBar);
    // The label's change serves as the progress tick, while the numbers come from lote_: row 30 of
    // 120 shows a quarter. The upper end is at least 1 because a range of 0 to 0 would turn the
    // bar into a busy indicator, and the value is capped to that end.
    connect(&lote_->lblImportacao, &Control::changed, progress, [this, progress] {
        progress->setVisible(lote_->Importing);
        progress->setRange(0, std::max(1, lote_->ImportLastRow));
        progress->setValue(std::min(lote_->ImportRow, std::max(1, lote_->ImportLastRow)));
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label("Label1"));
    spin_ = new QSpinBox(this);
    spin_->setObjectName(QStringLiteral("eValor"));
    // The full int range keeps the spin box from clamping a value that comes from the model.
    spin_->setRange(INT_MIN, INT_MAX);
    spin_->setAlignment(Qt::AlignRight);
    spin_->setMinimumWidth(70);
    // The binding does not carry a spin box's value, so it is joined by hand in both directions.
    // The comparison in the second handler ends the round trip.
    connect(spin_, &QSpinBox::valueChanged, this,
            [this](int value) { lote_->eValor.setText(QString::number(value)); });
    connect(&lote_->eValor, &Control::changed, spin_, [this] {
        if (spin_->value() != lote_->SpinValue()) spin_->setValue(lote_->SpinValue());
    });
    spin_->setValue(lote_->SpinValue());
    bottom->addWidget(spin_);
    bottom->addWidget(label("Label2"));
    auto button = [this](const char* name) {
        auto* widget = new QPushButton(this);
        widget->setObjectName(QString::fromLatin1(name));
        // Otherwise Enter in the dialog could press one of these buttons.
        widget->setAutoDefault(false);
        return widget;
    };
    bottom->addWidget(button("Button1111"));
    auto* count = label("eQtd");
    count->setMinimumWidth(80);
    bottom->addWidget(count);
    bottom->addStretch();
    for (const char* name : {"Button8", "Button2", "Button6", "Button3", "Button4"})
        bottom->addWidget(button(name));
    bottom->addWidget(menuButton(lote_->btFiltro));
    bottom->addSpacing(12);
    bottom->addWidget(button("btCalcular"));
    bottom->addWidget(button("btFechar"));
    root->addLayout(bottom);
    import->setAutoDefault(false);

    // The floating code panel, over the grid.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(label("Label3"));
    auto* code = new NumericEdit(QStringLiteral("eCodigo"), panel);
    code->setFixedWidth(90);
    panelLayout->addWidget(code);
    panelLayout->addWidget(label("Label4"));
    panelLayout->addWidget(button("Button9"));
    panel->adjustSize();
    // Sets the position in the model; the widget moves when the binding refreshes the panel.
    lote_->Panel1.moveTo(360, 200);
}

// An item the filter hides leaves the grid's selection as it is. The current column is kept, or
// column 0 is taken when there is no current cell, where column() is -1.
void BatchListWindow::FollowCurrent(int row) {
    const int gridRow = model_->GridRow(row);
    if (gridRow < 0) return;
    if (grid_->currentIndex().row() != gridRow)
        grid_->setCurrentIndex(model_->index(gridRow, std::max(0, grid_->currentIndex().column())));
}

void BatchListWindow::ShowModal() {
    if (auto* panel = findChild<QWidget*>(QStringLiteral("Panel1"))) panel->raise();
    // Cleared for each showing, so a window opened again runs FormClose again when it closes.
    closed_ = false;
    exec();
}

// accept(), reject() and the title bar's close button all end up here. During an import the window
// stays open, and it has to be closed again afterwards.
void BatchListWindow::done(int result) {
    // Closing while a spreadsheet is read stops the import between rows instead.
    if (lote_->Importing) {
        lote_->ImportCancelRequested = true;
        return;
    }
    // The list goes to the list file however the window closes.
    if (!closed_) {
        // Set before FormClose runs, so a close requested from inside it does not start it a
        // second time.
        closed_ = true;
        lote_->Run([this] { lote_->FormClose(); });
    }
    QDialog::done(result);
}

void BatchListWindow::keyPressEvent(QKeyEvent* event) {
    // Esc hides the code panel (its own handler); it does not close the window.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would call reject() on Esc, so the key must not be passed on.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quiravo
