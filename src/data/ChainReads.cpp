/*
 * Reads one product code at several stores in parallel and turns the results into cells, notes and
 * difference marks. ChainReaders::Start hands each store's read to its own worker and collects the
 * futures in a PendingReads; Take waits for one future and makes a row of its value or its error.
 * The formatting functions work on those rows alone and touch no database.
 */
#include "data/ChainReads.h"

#include "core/AppError.h"
#include "core/Decimal.h"
#include "data/ActionReads.h"
#include "data/Connection.h"
#include "data/ConnectionWorker.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"

namespace quiravo {

StorePrices ReadStorePrices(Connection& connection, int code) {
    // The inner join on the reference row yields no row at all when the reference is missing,
    // while the left joins keep the product when it has no calculation or log. The values are read
    // by position below: 0 to 5 the prices, 6 the stock, 7 to 9 the calculation, 10 and 11 the
    // log. A column added in the middle shifts those indexes.
    StorePrices out;
    // One statement per store: the code's row, its reference's stock, its calculation and
    // its newest log_calculo row.
    const Rows product =
        Statement(connection,
                  QStringLiteral(
                      "select p.veldra1, p.veldra2, p.veldra3, p.veldra4, p.veldra5, p.veldra6, "
                      "r.estoque_atual, c.codigo as calculado, c.custo_saida, c.lucro, "
                      "l.usuario, l.data_hora "
                      "from produtos p join produtos r on r.codigo = p.codigo_referencia "
                      "left join calculo c on c.codigo = p.codigo "
                      "left join (select first 1 usuario, data_hora from log_calculo "
                      "where codigo = :Codigo order by data_hora desc) l on 1 = 1 "
                      "where p.codigo = :Codigo"))
            .Bind("Codigo", code)
            .Select();
    if (product.empty()) return out;
    const Record& row = product[0];
    out.found = true;
    for (int i = 0; i < 6; ++i) out.prices[i] = row.value(i).toDouble();
    out.stock = row.value(6).toDouble();
    // c.codigo is null exactly when the left join found no calculo row, so it tells a missing
    // calculation from one with zero cost.
    out.calculated = !row.isNull(7);
    if (out.calculated) {
        out.cost = row.value(8).toDouble();
        out.margin = row.value(9).toDouble();
    }
    if (!row.isNull(11)) {
        out.lastUser = row.value(10).toString().trimmed();
        out.lastCalculation = row.value(11).toDateTime();
    }
    return out;
}

// A store without a configured path still gets its entry; the read then fails for that store alone
// and its row says why.
std::vector<ChainStore> ChainStores(const ProcessState& process) {
    std::vector<ChainStore> stores;
    for (const StoreInfo& store : kStores) {
        const QString name = QString::fromLatin1(store.name);
        stores.push_back({name, process.DatabasePathOfStore(name)});
    }
    return stores;
}

QStringList ChainColumnTitles() {
    return {
        QStringLiteral("À vista"),        QStringLiteral("30 dd"),    QStringLiteral("30/60 dd"),
        QStringLiteral("30/60/90 dd"),    QStringLiteral("Balcão 1"), QStringLiteral("Balcão 2"),
        QStringLiteral("Custo"),          QStringLiteral("Margem %"), QStringLiteral("Estoque"),
        QStringLiteral("Último cálculo"), QStringLiteral("Usuário")};
}

QStringList ChainRowCells(const ChainPricesRow& row) {
    if (!row.values || !row.values->found) return {};
    const StorePrices& v = *row.values;
    // The cells follow ChainColumn's order: six prices, cost, margin, stock, date and user make
    // the kChainColumns (11) entries that ChainDifferences indexes without a bounds check.
    QStringList cells;
    for (double price : v.prices) cells << FormatDecimal(price, 2, true);
    cells << (v.calculated ? FormatDecimal(v.cost, 2, true) : QString());
    cells << (v.calculated ? FormatDecimal(v.margin, 2, true) : QString());
    cells << FormatDecimal(v.stock, 0, true);
    cells << (v.lastCalculation.isValid()
                  ? v.lastCalculation.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                  : QString());
    cells << v.lastUser;
    return cells;
}

QString ChainRowNote(const ChainPricesRow& row) {
    // The order matters: values must be known to exist before found is looked at, and calculated
    // means something only for a product that was found.
    if (!row.values)
        return QStringLiteral("Não foi possível ler a loja %1: %2").arg(row.store, row.error);
    if (!row.values->found) return QStringLiteral("Produto não cadastrado nesta loja");
    if (!row.values->calculated) return QStringLiteral("Produto não calculado nesta loja");
    return QString();
}

std::vector<std::array<bool, kChainColumns>> ChainDifferences(
    const std::vector<ChainPricesRow>& rows, const QString& selectedStore) {
    // The marks start out false, so a row skipped below stays unmarked. The result has one entry
    // per row even when nothing can be compared.
    std::vector<std::array<bool, kChainColumns>> marks(rows.size());
    QStringList selected;
    for (const ChainPricesRow& row : rows)
        if (row.store == selectedStore) selected = ChainRowCells(row);
    if (selected.isEmpty()) return marks;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QStringList cells = ChainRowCells(rows[r]);
        if (cells.isEmpty()) continue;
        // Values that differ only beyond the decimals shown count as equal. The selected store's
        // row is compared with itself and gets no marks.
        for (int c = 0; c < kChainColumns; ++c) marks[r][c] = cells[c] != selected[c];
    }
    return marks;
}

namespace {

// The futures of one read, one per store.
class PendingReads : public ChainReaders::Pending {
  public:
    std::vector<QString> stores;
    std::vector<std::future<StorePrices>> reads;
    int Count() const override { return static_cast<int>(reads.size()); }
    // A zero wait only polls. After Take the future is no longer valid, so this turns false again.
    bool Ready(int i) const override {
        return reads[i].valid() &&
               reads[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    ChainPricesRow Take(int i) override {
        ChainPricesRow row;
        row.store = stores[i];
        try {
            row.values = reads[i].get();
        } catch (const std::exception& error) {
            // A ConnectError's text carries the server's detail after a '\r'; the row keeps only
            // what stands before it.
            row.error = ExceptionMessage(error).section(QLatin1Char('\r'), 0, 0);
        }
        return row;
    }
};

}  // namespace

ChainReaders::ChainReaders(const Connection& settings) : settings_(settings) {}

ChainReaders::~ChainReaders() = default;

std::shared_ptr<ChainReaders::Pending> ChainReaders::Start(const std::vector<ChainStore>& stores,
                                                           int code) {
    // Workers are added but never removed, and worker i serves position i of the list. Keeping the
    // stores in the same order lets each worker find its attachment again.
    while (workers_.size() < stores.size())
        workers_.push_back(std::make_unique<ConnectionWorker>(settings_));
    auto pending = std::make_shared<PendingReads>();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        pending->stores.push_back(stores[i].name);
        // The path, code and timeout are copied into the task because it runs on the worker's
        // thread, after this loop has moved on; settings_ is read here, on the caller's thread.
        pending->reads.push_back(
            workers_[i]->Run([path = stores[i].path, code,
                              timeout = settings_.ConnectTimeoutSeconds()](Connection& own) {
                own.SetLockTimeoutSeconds(0);
                own.SetConnectTimeoutSeconds(timeout);
                if (path.isEmpty())
                    throw DatabaseError(QStringLiteral("loja sem banco em dbconfig.ini"));
                own.SetDatabaseName(path);
                try {
                    if (!own.Connected()) own.Connect();
                    // The scope closes before the handler below runs, so the read transaction ends
                    // before Disconnect drops the attachment.
                    const ActionReads reads(own);
                    return ReadStorePrices(own, code);
                } catch (...) {
                    // A failed attachment is not kept: the next read attaches afresh.
                    own.Disconnect();
                    throw;
                }
            }));
    }
    return pending;
}

std::vector<ChainPricesRow> ChainReaders::Read(const std::vector<ChainStore>& stores, int code) {
    const std::shared_ptr<Pending> pending = Start(stores, code);
    std::vector<ChainPricesRow> rows;
    for (int i = 0; i < pending->Count(); ++i) rows.push_back(pending->Take(i));
    return rows;
}

}  // namespace quiravo
