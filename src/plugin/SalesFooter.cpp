// The sales-history footer: what the loaded product sold in the last 30, 90 and 366 days
// by price group, cash sales, transfers, sales value, profit and margin, and its arrivals.
// The numbers live in the cells' captions, as the window shows them.
#include "plugin/SalesFooter.h"

#include <QDate>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "core/Decimal.h"
#include "core/Prompts.h"
#include "data/ConnectionWorker.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/SalesReads.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "plugin/PromotionPanel.h"
#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {
namespace {

// Rows follow kDays, columns 0 to 4 follow RangeColumn and 5 to 9 the enum below. The label
// numbers have no pattern, so this table is the only link between a figure and its cell; the names
// also serve as keys in the general footer's sections.
const char* const kPeriodNames[3][10] = {{"Label32", "Label33", "Label34", "Label35", "Label36",
                                          "Label37", "Label53", "Label45", "Label49", "Label55"},
                                         {"Label73", "Label74", "Label75", "Label77", "Label78",
                                          "Label80", "Label83", "Label46", "Label50", "Label54"},
                                         {"Label28", "Label38", "Label39", "Label40", "Label41",
                                          "Label42", "Label43", "Label47", "Label51", "Label52"}};
// Columns 0 to 4 follow RangeColumn and the last one holds the sum of those before it.
const char* const kTransferNames[7] = {"Label4",  "Label5",  "Label10", "Label16",
                                       "Label18", "Label20", "Label24"};
// Inclusive and nested limits: a sale 45 days old misses the first period but counts in both the
// second and the third.
constexpr int kDays[3] = {30, 90, 366};

// The stores "Rodapé Geral" reads, in the order it shows them.
std::vector<const StoreInfo*> GeneralFooterStores() {
    // A negative position keeps a store out of the list. The pointers lead into kStores itself, so
    // they stay good after the vector is gone.
    std::vector<const StoreInfo*> stores;
    for (const StoreInfo& store : kStores)
        if (store.generalFooterPosition >= 0) stores.push_back(&store);
    std::sort(stores.begin(), stores.end(), [](const StoreInfo* a, const StoreInfo* b) {
        return a->generalFooterPosition < b->generalFooterPosition;
    });
    return stores;
}
// The columns of a period row after the five price groups. kAVista counts units that the group
// columns may hold already, which is why kTotal leaves it out.
enum { kAVista = 5, kTotal = 6, kSales = 7, kProfit = 8, kMargin = 9 };

// "#,###,##0": quantities; "#,###,##0.00": money; "#,###,##0.0": margins.
void Add(Control& cell, long double value, int decimals) {
    // The caption is the running sum: it is parsed, increased and formatted again, so "10" plus 5
    // becomes "15". Digits beyond decimals are lost at each addition, not just at the end.
    cell.setText(FormatDecimal(ParseDecimal(cell.text()) + value, decimals, true));
}

// The price-group column of a sold code; -1 for 9000000 up (no column).
int RangeColumn(int code) {
    if (code < 5000000) return 0;
    // Shifted by one because column 0 belongs to the codes below 5000000: group index 2 goes to
    // column 3. Index 4 has no column, so callers must test for -1 before they use the result as
    // an index.
    const int group = ProductCode(code).GroupIndex();
    return group >= 0 && group < 4 ? group + 1 : -1;
}

}  // namespace

// The promotion panel must be complete before this runs, because Build ends with ClearFooter,
// which walks the panel's groups and writes to their controls.
SalesFooter::SalesFooter(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                         const WindowLink& link, PromotionPanel& promotions,
                         const SalesFooterControls& controls)
    : sheet_(sheet),
      connection_(connection),
      prompts_(prompts),
      link_(link),
      promotions_(promotions),
      controls_(controls),
      panCompras(sheet.form.Add(QStringLiteral("panCompras"), ControlKind::Panel)),
      Button7(sheet.form.Add(QStringLiteral("Button7"), ControlKind::Button)) {
    panCompras.setVisible(false);
    Build();
    Button7.setText(QStringLiteral("Rodapé Geral"));
    Button7.setEnabled(false);
}

// Defined here because deleting the readers needs the full ConnectionWorker type.
SalesFooter::~SalesFooter() = default;

void SalesFooter::CloseReaders() {
    // The next click on Button7 finds the list empty and creates new workers.
    generalReaders_.clear();
}

// Hands over the group rows kept by LoadSalesHistory, once only. They are dropped even when they
// belong to another reference, so rows kept for one product can't turn up in a later load; the
// caller then gets nothing and has to read them itself.
std::optional<std::vector<GroupRow>> SalesFooter::TakeLoadGroups(int reference) {
    std::optional<std::vector<GroupRow>> rows;
    if (loadGroups_ && loadGroups_->first == reference) rows = std::move(loadGroups_->second);
    loadGroups_.reset();
    return rows;
}

// Each name is used twice: as the key of a section's cell and, in ShowHistory, to find the form's
// control it is copied from. A name added here must therefore be registered in the form by the
// time a history is shown.
const QStringList& SalesFooter::SectionCellNames() {
    static const QStringList names = [] {
        QStringList list = {"Label12", "Label13", "Label17", "Label15", "LblUltimaChegada"};
        for (const auto& row : kPeriodNames)
            for (const char* name : row) list << QString::fromLatin1(name);
        list << "Label84"
             << "Label90"
             << "Label106"
             << "Label118"
             << "Label121"
             << "eVlr50"
             << "eVlr60"
             << "eVlr602"
             << "eVlr70"
             << "eVlr80"
             << "eVlr90"
             << "eQde501"
             << "eQde502"
             << "eQde503"
             << "eQde60"
             << "eQde701"
             << "eQde702"
             << "eQde703"
             << "eQde704"
             << "eQde80";
        return list;
    }();
    return names;
}

void SalesFooter::Build() {
    std::size_t i = 0;
    for (const StoreInfo* store : GeneralFooterStores()) {
        // i counts only the stores with a section title, so the panN_ names have no gaps. at()
        // throws if more stores have a title than there are sections.
        if (!store->footerSectionTitle) continue;
        Section& section = FooterSections.at(i);
        section.store = store->name;
        section.title = QString::fromLatin1(store->footerSectionTitle);
        for (const QString& name : SectionCellNames())
            section.cells.insert(name, &sheet_.form.Add(QStringLiteral("pan%1_%2").arg(i).arg(name),
                                                        ControlKind::Label));
        section.note = &sheet_.form.Add(QStringLiteral("pan%1_aviso").arg(i), ControlKind::Label);
        section.note->setVisible(false);
        ++i;
    }
    Button7.onClick = [this] { Button7Click(); };
    // A click on the sheet's background recomputes the footer's margins.
    controls_.Grupo.onClick = [this] {
        // The margin is reset first, so a period without sales ends at "0" and is never divided by
        // zero. A profit of 50 on sales of 200 gives 25 percent.
        for (auto& row : FooterPeriods) {
            row[kMargin]->setText(QStringLiteral("0"));
            const long double sales = ParseDecimal(row[kSales]->text());
            if (sales != 0)
                row[kMargin]->setText(
                    FormatDecimal(ParseDecimal(row[kProfit]->text()) / sales * 100, 1, true));
        }
    };
    Button7.onKeyPress = [this](KeyPress& key) {
        if (key.key == Key::Enter) sheet_.form.SetFocus(&sheet_.eData);  // reloads the product
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            FooterPeriods[r][c] = &sheet_.form.Add(kPeriodNames[r][c], ControlKind::Label);
    for (int c = 0; c < 7; ++c)
        FooterTransfers[c] = &sheet_.form.Add(kTransferNames[c], ControlKind::Label);
    Label12 = &sheet_.form.Add("Label12", ControlKind::Label);
    Label13 = &sheet_.form.Add("Label13", ControlKind::Label);
    Label17 = &sheet_.form.Add("Label17", ControlKind::Label);
    LblUltimaChegada = &sheet_.form.Add("LblUltimaChegada", ControlKind::Label);
    Label44 = &sheet_.form.Add("Label44", ControlKind::Label);
    Label48 = &sheet_.form.Add("Label48", ControlKind::Label);
    Label56 = &sheet_.form.Add("Label56", ControlKind::Label);
    Label58 = &sheet_.form.Add("Label58", ControlKind::Label);
    // One radio button per store, in the list's order, then the whole chain.
    for (std::size_t i = 0; i < HistoryButtons.size(); ++i) {
        // Button i stands for kStores[i], and the one past the last store is the total.
        // ShowStoreHistory, ShowHistory and Button7Click all rely on this match.
        const bool store = i < kStores.size();
        Control& button =
            sheet_.form.Add(store ? kStores[i].historyButton : "cTotal", ControlKind::Radio);
        button.setText(QString::fromUtf8(store ? kStores[i].historyCaption : "TOTAL GERAL"));
        HistoryButtons[i] = &button;
        // Only a mouse click reads the history; choosing with the keyboard does not.
        button.onMouseDown = [this, &button] {
            // The choice must be set before the read, since ShowStoreHistory finds its store by
            // looking for the checked button.
            for (Control* other : HistoryButtons) other->setCheckedSilently(other == &button);
            ShowStoreHistory();
        };
        button.onClick = [this, &button] {
            // Only the button that becomes checked clears the others; one that becomes unchecked
            // leaves them alone.
            if (button.checked())
                for (Control* other : HistoryButtons)
                    if (other != &button) other->setCheckedSilently(false);
        };
    }
    HistoryButtons[0]->setCheckedSilently(true);
    ClearFooter();
}

// Must run before a history is shown on its own: ShowHistory adds to what the cells hold, so
// without this a second read would be counted on top of the first. Text cells are emptied, while
// number cells get "0" as the start of their sums.
void SalesFooter::ClearFooter() {
    for (Control* label : {Label12, Label13, LblUltimaChegada, Label44, Label48, Label56, Label58,
                           Label17, &controls_.Label15})
        if (label) label->setText(QString());
    for (auto& row : FooterPeriods)
        for (Control* cell : row)
            if (cell) cell->setText(QStringLiteral("0"));
    for (Control* cell : FooterTransfers)
        if (cell) cell->setText(QStringLiteral("0"));
    // Values first, then the labels emptied, then the boxes: a box's handler then finds no
    // code in its label and writes nothing.
    for (const PromotionPanel::Group& group : promotions_.Groups()) {
        for (Control* display : group.displays) sheet_.Write(*display, 0);
        for (Control* quantity : group.quantities) quantity->setText(QStringLiteral("0"));
    }
    for (const PromotionPanel::Group& group : promotions_.Groups()) group.link->setText(QString());
    for (const PromotionPanel::Group& group : promotions_.Groups()) group.box->setChecked(false);
}

void SalesFooter::ClearGeneralFooter() {
    for (Section& section : FooterSections) {
        for (Control* cell : std::as_const(section.cells)) cell->setText(QString());
        // A section that Build gave no store has no note.
        if (!section.note) continue;
        section.note->setText(QString());
        section.note->setVisible(false);
    }
}

void SalesFooter::ShowStoreHistory() {
    const WindowLink::StatusScope status(link_);
    // A history read asked for while one runs (a click let through by ShowStatus) is
    // refused: the footer's sums would add into each other.
    if (historyRunning_) return;
    const ScopedFlag running(historyRunning_);
    const BusyCursor busy(prompts_);
    const ActionReads reads(connection_);
    ClearFooter();
    const ProcessState& process = Process();
    // One store's history, read in its own database; the window stays on its store.
    auto readStore = [&](const QString& path) {
        // An empty path or the connection's own database needs no visit. Only this branch passes
        // LoadingProduct on, so that a product load can take over the group rows just read; rows
        // from another store's database would not fit it.
        if (path.isEmpty() || path == connection_.DatabaseName()) {
            LoadSalesHistory(LoadingProduct);
            return;
        }
        DatabaseVisit visit(connection_, path);
        LoadSalesHistory();
    };
    // The button after the last store. The footer was cleared once, before the loop, so units add
    // up: 3 in one store and 4 in the next show as 7. The date of the last arrival is not
    // combined; each store read replaces it.
    if (HistoryButtons[13]->checked()) {
        // "TOTAL GERAL": the chain's sales added into one footer.
        for (const StoreInfo& store : kStores)
            readStore(process.DatabasePathOfStore(QString::fromLatin1(store.name)));
        return;
    }
    for (std::size_t i = 0; i < kStores.size(); ++i)
        if (HistoryButtons[i]->checked())
            readStore(process.DatabasePathOfStore(QString::fromLatin1(kStores[i].name)));
}

// Adds one store's history to the footer without clearing it, which is the caller's task. Without
// a product or a reference it returns and leaves the footer as it is.
void SalesFooter::LoadSalesHistory(bool keepGroups) {
    if (link_.Code() <= 0) return;
    const std::optional<int> referenceCode = link_.Reference();
    if (!referenceCode) return;
    const int reference = *referenceCode;
    link_.ShowStatus(QStringLiteral("Rodapé.... Colhendo informações de Vendas"));
    link_.ShowStatus(
        QStringLiteral("Rodapé.... Colhendo informações de Vendas nos últimos 366 dias"));
    StoreHistory history = ReadStoreHistory(connection_, reference, sheet_.product.referenceCode);
    ShowHistory(history);
    // Comes after ShowHistory because the move empties the group rows that ShowHistory displays.
    // The reference is kept with them for TakeLoadGroups to compare.
    if (keepGroups) loadGroups_.emplace(reference, std::move(history.groups));
}

// Adds the sales to the running sums but replaces the arrival cells, then rebuilds totals and
// margins from the captions. This makes it work both for a single store and for several in a row.
void SalesFooter::ShowHistory(const StoreHistory& history) {
    link_.ShowStatus(QStringLiteral("Rodapé.... Mostrando valores"));
    const QDate today = QDate::currentDate();
    for (const StoreHistory::Sale& sale : history.sales) {
        const int column = RangeColumn(sale.code);
        if (!sale.transfer) {
            for (int p = 0; p < 3; ++p) {
                if (sale.days > kDays[p]) continue;
                if (column >= 0) Add(*FooterPeriods[p][column], sale.quantity, 0);
                // Outside the column test, so a cash sale of a code without a price-group column
                // still counts here although it is missing from the total.
                if (sale.payment == 1) Add(*FooterPeriods[p][kAVista], sale.quantity, 0);
            }
        } else if (column >= 0) {
            // Transfers have one row for all periods, so their age is not looked at.
            Add(*FooterTransfers[column], sale.quantity, 0);
        }
        // The total is summed again from the five group cells, not increased, so it can't drift
        // from them when several stores are added up.
        for (int p = 0; p < 3; ++p) {
            long double total = 0;
            for (int c = 0; c < 5; ++c) total += ParseDecimal(FooterPeriods[p][c]->text());
            FooterPeriods[p][kTotal]->setText(FormatDecimal(total, 0, true));
        }
        long double transfers = 0;
        // Stops before the last cell, which receives the sum and would otherwise be counted again.
        for (int c = 0; c < 6; ++c) transfers += ParseDecimal(FooterTransfers[c]->text());
        FooterTransfers[6]->setText(FormatDecimal(transfers, 0, true));
        // Sales value and profit count transfers too.
        const int age = static_cast<int>(sale.date.daysTo(today));
        for (int p = 0; p < 3; ++p) {
            if (age > kDays[p]) continue;
            Add(*FooterPeriods[p][kSales], sale.value, 2);
            Add(*FooterPeriods[p][kProfit], sale.profit, 2);
        }
    }

    link_.ShowStatus(QStringLiteral("Rodapé... Última Chegada e estoque"));
    if (!history.hasArrival) {
        Label12->setText(QString());
        Label13->setText(QString());
        LblUltimaChegada->setText(QStringLiteral("Não houve lançamentos desse código"));
    } else {
        const QString date = history.arrivalDate.toString(QStringLiteral("dd/MM/yyyy"));
        Label12->setText(date);
        // Writes into the sheet, not just the footer: ReadSheetValues later parses this same cell
        // as the entry date, so the format here must stay the one DateOf expects.
        sheet_.eDataEntrada.setText(date);
        Label13->setText(history.stockBefore);
        LblUltimaChegada->setText(history.arrivalText);
        Label17->setText(FormatDecimal(history.arrivalQuantity, 0, true));
    }
    // The newest earlier arrival is the last one: the next two are shown.
    const std::pair<Control*, Control*> earlierCells[] = {{Label44, Label48}, {Label56, Label58}};
    // Entry 0 is skipped because it repeats the arrival shown above. With two entries only the
    // first pair is filled, and the second keeps its earlier text.
    for (std::size_t i = 1; i < history.earlier.size() && i <= 2; ++i) {
        earlierCells[i - 1].first->setText(
            history.earlier[i].first.toString(QStringLiteral("dd/MM/yyyy")));
        earlierCells[i - 1].second->setText(FormatDecimal(history.earlier[i].second, 0, true));
    }

    // Must come before the copy below, which also takes the promotion cells.
    promotions_.ShowPromotionGroups(history.groups);
    // "Rodapé Geral": the store's section takes a copy of its footer.
    if (panCompras.visible()) {
        for (Section& section : FooterSections) {
            const int index = static_cast<int>(std::find_if(kStores.begin(), kStores.end(),
                                                            [&](const StoreInfo& st) {
                                                                return QLatin1String(st.name) ==
                                                                       QLatin1String(section.store);
                                                            }) -
                                               kStores.begin());
            // Only the section whose store's button is checked is filled, so Button7Click sets the
            // buttons before it calls this method.
            if (!HistoryButtons[index]->checked()) continue;
            for (auto it = section.cells.begin(); it != section.cells.end(); ++it)
                it.value()->setText(sheet_.form.Get(it.key()).text());
            // The section works out its own margins because the footer's are set only at the end
            // of this method, after the copy was taken.
            for (int p = 0; p < 3; ++p) {
                const long double sales = ParseDecimal(
                    section.cells[QString::fromLatin1(kPeriodNames[p][kSales])]->text());
                const long double profit = ParseDecimal(
                    section.cells[QString::fromLatin1(kPeriodNames[p][kProfit])]->text());
                section.cells[QString::fromLatin1(kPeriodNames[p][kMargin])]->setText(
                    sales == 0 ? QStringLiteral("0,0")
                               : FormatDecimal(profit / sales * 100, 1, true));
            }
        }
    }
    link_.HideStatus();
    // Taken from the summed captions, so several stores give a weighted margin: profits of 20 on
    // 100 and 30 on 300 make 50 on 400, or 12.5 percent. Without profit or sales it stays at
    // "0,0".
    for (auto& row : FooterPeriods) {
        row[kMargin]->setText(QStringLiteral("0,0"));
        const long double profit = ParseDecimal(row[kProfit]->text());
        const long double value = ParseDecimal(row[kSales]->text());
        if (profit != 0 && value != 0)
            row[kMargin]->setText(FormatDecimal(profit / value * 100, 1, true));
    }
}

void SalesFooter::Button7Click() {
    // One general footer at a time: a click let through while it reads is refused.
    if (link_.Code() <= 0 || historyRunning_ || generalFooterRunning_) return;
    const ScopedFlag running(generalFooterRunning_);
    const BusyCursor busy(prompts_);
    ClearFooter();
    panCompras.moveTo(1, 2);
    panCompras.setVisible(true);
    for (Section& section : FooterSections) {
        section.note->setText(QString());
        section.note->setVisible(false);
    }
    const std::optional<int> referenceCode = link_.Reference();
    if (!referenceCode) return;
    const int reference = *referenceCode;
    // The stores of the general footer, in its order; those with a section fill it.
    const std::vector<const StoreInfo*> listed = GeneralFooterStores();
    // All ten are read at once, each on a connection of its own that stays open for the
    // window's life (the window's stays on its store); they are shown one after the other,
    // in this order.
    if (generalReaders_.empty())
        for (std::size_t i = 0; i < listed.size(); ++i)
            generalReaders_.push_back(std::make_unique<ConnectionWorker>(connection_));
    std::vector<std::future<StoreHistory>> reads;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const QString path = Process().DatabasePathOfStore(QString::fromLatin1(listed[i]->name));
        // The values are captured as copies because the read runs while the window handles events;
        // the lambda touches neither the sheet nor the window's connection.
        reads.push_back(generalReaders_[i]->Run(
            [path, reference, earlier = sheet_.product.referenceCode,
             timeout = connection_.ConnectTimeoutSeconds()](Connection& own) {
                own.SetLockTimeoutSeconds(0);
                own.SetConnectTimeoutSeconds(timeout);
                own.SetDatabaseName(path);
                try {
                    // The settings above come before this so that a new connection is made with
                    // them; one still open from an earlier click is used again.
                    if (!own.Connected()) own.Connect();
                    const ActionReads reads(own);
                    return ReadStoreHistory(own, reference, earlier);
                } catch (...) {
                    // A failed attachment is not kept: the next click attaches afresh.
                    own.Disconnect();
                    // Passing the error on lets get() raise it below, where it is tied to its
                    // store.
                    throw;
                }
            }));
    }
    // A store that cannot be read says so in its section; the others are still shown, and
    // the failures are reported together, each naming its store.
    QStringList failures;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const QString store = QString::fromLatin1(listed[i]->name);
        const QString server = ServerOfConnectionString(Process().DatabasePathOfStore(store));
        const QString status =
            QStringLiteral("Rodapé Geral... lendo ") + store +
            (server.isEmpty() ? QString() : QStringLiteral(" no servidor ") + server);
        // Waits in short steps and lets ShowStatus run in between; a plain get() would freeze the
        // window until the store answers. A read that has already finished skips the status.
        while (reads[i].wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
            link_.ShowStatus(status);
        // Stays null for a listed store without a section: its history still passes through the
        // footer, and a failure is still reported at the end.
        Section* section = nullptr;
        for (Section& candidate : FooterSections)
            if (store == QLatin1String(candidate.store)) section = &candidate;
        StoreHistory history;
        try {
            history = reads[i].get();
        } catch (const std::exception& error) {
            // Only the text before the first carriage return is kept, since the failures are
            // joined with that character into one message.
            const QString what = ExceptionMessage(error).section(QLatin1Char('\r'), 0, 0);
            failures << (what.contains(store) ? what
                                              : QStringLiteral("Loja %1: %2").arg(store, what));
            if (section) {
                section->note->setText(
                    QStringLiteral("Não foi possível ler a loja %1: %2").arg(store, what));
                section->note->setVisible(true);
            }
            continue;
        }
        if (section) section->note->setVisible(false);
        // Checks this store's button and clears the rest, the total included, because ShowHistory
        // picks the section to fill by it.
        for (std::size_t b = 0; b < HistoryButtons.size(); ++b)
            HistoryButtons[b]->setCheckedSilently(b < kStores.size() &&
                                                  QLatin1String(kStores[b].name) == store);
        // Clears between stores, unlike the total, so each section receives the figures of one
        // store. The footer itself ends up showing the last store that could be read.
        ClearFooter();
        ShowHistory(history);
    }
    // Runs while generalFooterRunning_ is still set, so a second click on Button7 that waited
    // during the reads is refused instead of starting another round.
    link_.LetPendingEventsRun();
    if (!failures.isEmpty())
        throw DatabaseError(QStringLiteral("Rodapé Geral: ") + failures.join(QStringLiteral("\r")));
}

void SalesFooter::WritePurchaseFlags(int code, const QString& flag1, const QString& flag2,
                                     const QString& flag3, const QString& remark) {
    // A code outside the known groups is ignored without an error.
    if (ProductCode(code).Group() == CodeGroup::None) return;
    // Only what is given is written: an empty flag and a remark of "-" keep what is stored.
    Row row{{"produto", code}};
    const std::pair<const char*, const QString*> flags[] = {
        {"flag1", &flag1}, {"flag2", &flag2}, {"flag3", &flag3}};
    for (const auto& [column, value] : flags)
        if (!value->isEmpty()) row.Set(QString::fromLatin1(column), *value);
    // An empty remark is written and replaces the stored one, unlike an empty flag.
    if (remark != QLatin1String("-")) row.Set(QStringLiteral("observacao"), remark);
    // With only the product code in the row nothing was given, so no bare row is created for it.
    if (row.Columns().size() == 1) return;
    UpsertRow(connection_, erp::n_compras, row);
}

}  // namespace quiravo
