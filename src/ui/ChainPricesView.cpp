/*
 * Shows one product's values at each store in a table and marks what differs from the selected
 * store, and installs the button and shortcut that open that table. The constructor draws
 * placeholder rows and starts the reads; a timer then has Collect move finished results into
 * rows_, and ShowRows redraws the table from there. rows_, done_, the pending reads and the
 * table's rows share one index, the store's position in the list given to the constructor, so none
 * of them may be reordered alone. InstallChainPrices holds the readers and a guarded pointer to
 * the open dialog.
 */
#include "ui/ChainPricesView.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>

#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {
namespace {

const QColor kDiffers(0xFF, 0xE0, 0x82);
const QColor kSelected(0xD6, 0xE6, 0xF5);

}  // namespace

ChainPricesDialog::ChainPricesDialog(QWidget* parent, ChainReaders& readers,
                                     std::vector<ChainStore> stores, int code,
                                     const QString& selectedStore, const QString& product)
    : QDialog(parent), selectedStore_(selectedStore) {
    setObjectName(QStringLiteral("TFormPrecosRede"));
    setWindowTitle(QStringLiteral("Preços na rede - %1").arg(product.trimmed()));
    // The dialog deletes itself when closed, so whoever opens it must hold a guarded pointer and
    // not own it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Código %1 em cada loja; em destaque o que difere "
                                              "da loja selecionada (%2).")
                                   .arg(code)
                                   .arg(selectedStore),
                               this);
    layout->addWidget(caption);
    // Column 0 is the store's name, so value column c stands at table column c + 1 wherever cells
    // are set or looked up.
    table_ = new QTableWidget(static_cast<int>(stores.size()), kChainColumns + 1, this);
    table_->setObjectName(QStringLiteral("gridRede"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setWordWrap(false);
    table_->setHorizontalHeaderLabels(QStringList{QStringLiteral("Loja")} + ChainColumnTitles());
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblRedeStatus"));
    bottom->addWidget(status_, 1);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Placeholders with a name and no values: ShowRows needs one row and one done_ flag per store
    // before the first result is in.
    for (const ChainStore& store : stores) rows_.push_back({store.name, std::nullopt, QString()});
    done_.assign(rows_.size(), false);
    status_->setText(QStringLiteral("Lendo %1 lojas...").arg(rows_.size()));
    pending_ = readers.Start(stores, code);
    ShowRows();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &ChainPricesDialog::Collect);
    // Results are polled every 30 ms from the event loop, so the table is only touched there. The
    // timer is a child of the dialog and stops with it.
    timer_->start(30);
    // Every store in view without scrolling.
    table_->resizeRowsToContents();
    // Measured after ShowRows has filled the table, as the row heights come from the contents.
    // With 5 rows of 24 pixels, a header of 24 and a frame of 1, this gives 120 + 24 + 2 + 4 =
    // 150, and a dialog 240 high.
    const int rowsHeight = table_->verticalHeader()->length() +
                           table_->horizontalHeader()->height() + 2 * table_->frameWidth() + 4;
    table_->setMinimumHeight(rowsHeight);
    resize(1100, rowsHeight + 90);
}

void ChainPricesDialog::Collect() {
    bool changed = false;
    for (int i = 0; i < pending_->Count(); ++i) {
        // done_ is tested first, so a result is taken once and its store is not asked again.
        if (done_[i] || !pending_->Ready(i)) continue;
        rows_[i] = pending_->Take(i);
        done_[i] = true;
        ++taken_;
        changed = true;
    }
    // Without a new result the table is left alone; most ticks would otherwise rebuild it for
    // nothing.
    if (!changed) return;
    ShowRows();
    if (Finished()) {
        timer_->stop();
        status_->setText(QString());
    }
}

// Rebuilds every cell from rows_ and done_. The marks are worked out anew for all rows, since the
// row that has just come in may be the selected store's, against which the others are compared.
// The table deletes the items that new ones replace.
void ChainPricesDialog::ShowRows() {
    const auto marks = ChainDifferences(rows_, selectedStore_);
    // A waiting row has its note spanned over the value columns; the span must go before the same
    // row can show separate cells.
    table_->clearSpans();
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const ChainPricesRow& row = rows_[r];
        auto* name = new QTableWidgetItem(row.store);
        QFont bold = name->font();
        bold.setBold(true);
        if (row.store == selectedStore_) {
            name->setFont(bold);
            name->setBackground(kSelected);
        }
        table_->setItem(r, 0, name);
        const QStringList cells = ChainRowCells(row);
        // A store still being read and one that ended without cells both get a single note in
        // place of values. Setting null items first removes what an earlier pass left under the
        // span.
        if (!done_[r] || cells.isEmpty()) {
            for (int c = 1; c <= kChainColumns; ++c) table_->setItem(r, c, nullptr);
            auto* note =
                new QTableWidgetItem(done_[r] ? ChainRowNote(row) : QStringLiteral("lendo..."));
            // Red is for a store that has answered without values; a row still waiting keeps the
            // normal colour.
            if (done_[r] && !row.values) note->setForeground(QColor(0xB0, 0, 0));
            table_->setItem(r, 1, note);
            table_->setSpan(r, 1, 1, kChainColumns);
            continue;
        }
        for (int c = 0; c < kChainColumns; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c <= kChainStock) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (marks[r][c]) {
                item->setBackground(kDiffers);
                item->setFont(bold);
                item->setData(Qt::UserRole, true);  // differs from the selected store
            }
            table_->setItem(r, c + 1, item);
        }
        // Reading values here relies on ChainRowCells giving no cells for a row without values,
        // which the branch above has already sent off.
        if (!row.values->calculated) table_->item(r, kChainCost + 1)->setToolTip(ChainRowNote(row));
    }
}

void InstallChainPrices(QWidget& window, QBoxLayout& buttons, TFormPrincipal& form) {
    auto* button = new QPushButton(QStringLiteral("Preços na rede"), &window);
    button->setObjectName(QStringLiteral("btPrecosRede"));
    button->setToolTip(QStringLiteral("O produto em todas as lojas (Ctrl+R)"));
    // A click leaves the keyboard focus in the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    // The place after Button7, or the end if it is not there, so the caller must fill the layout
    // first. In the main window the options, the progress bar and the stretch take 0 to 2 and
    // Button7 is 3, so the new button goes in at 4. The stretch has no widget, hence the null
    // test.
    int at = buttons.count();
    for (int i = 0; i < buttons.count(); ++i)
        if (QWidget* widget = buttons.itemAt(i)->widget();
            widget && widget->objectName() == QLatin1String("Button7"))
            at = i + 1;
    buttons.insertWidget(at, button);
    // Enabled exactly while "Rodapé Geral" is: a product is loaded.
    auto follow = [button, &form] { button->setEnabled(form.Footer.Button7.enabled()); };
    QObject::connect(&form.Footer.Button7, &Control::changed, button, follow);
    // The signal only tells of later changes, so the first state is set by hand.
    follow();
    // The stores' attachments live as long as the button's handlers: the window's life.
    auto readers = std::make_shared<ChainReaders>(form.AIBKWT());
    // Shared because the click and the shortcut each keep a copy of the handler, and both must see
    // the same open dialog. The inner pointer turns null when that dialog deletes itself.
    auto dialog = std::make_shared<QPointer<ChainPricesDialog>>();
    auto open = [&window, &form, readers, dialog] {
        // The shortcut does not pass through the button, so its enabled state is checked again
        // here.
        if (!form.Footer.Button7.enabled() || form.Code() <= 0) return;
        // One dialog at a time: the former one closes before the new reads start.
        if (*dialog) (*dialog)->close();
        *dialog = new ChainPricesDialog(&window, *readers, ChainStores(Process()), form.Code(),
                                        form.eLojas.text(),
                                        form.Form().Get(QStringLiteral("lblProduto")).text());
        (*dialog)->show();
    };
    QObject::connect(button, &QPushButton::clicked, button, open);
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, open);
}

}  // namespace quiravo
