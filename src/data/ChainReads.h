// The loaded product at every store of the chain ("Preços na rede"): read at once, one
// kept attachment per store, nothing written.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace quiravo {

class Connection;
class ConnectionWorker;
struct ProcessState;

// What one store's database holds of a product code.
struct StorePrices {
    // The product row and its reference row are both there (a code whose reference is
    // missing counts as not found, as a load counts it).
    bool found = false;
    std::array<double, 6> prices{};  // Veldra1 .. Veldra6 of the code
    double stock = 0;                // the reference product's stock
    // The code's last calculation (Calculo): its cost and margin; none when never calculated.
    bool calculated = false;
    double cost = 0, margin = 0;
    // The newest log_calculo row of the code; null date and empty user when there is none.
    QDateTime lastCalculation;
    QString lastUser;
};

// One store's read: the store's values, or why they could not be read.
StorePrices ReadStorePrices(Connection& connection, int code);

// A store of the registry and the database it lives in.
struct ChainStore {
    QString name;
    QString path;
};
// The thirteen stores, in the store list's order, with their paths from "dbconfig.ini".
std::vector<ChainStore> ChainStores(const ProcessState& process);

struct ChainPricesRow {
    QString store;
    std::optional<StorePrices> values;  // empty when the store could not be read
    QString error;                      // then why, in the user's words
};

// The columns of the chain view, in order.
enum ChainColumn {
    kChainPrice1,
    kChainPrice6 = kChainPrice1 + 5,
    kChainCost,
    kChainMargin,
    kChainStock,
    kChainDate,
    kChainUser,
    kChainColumns
};
QStringList ChainColumnTitles();
// A row's cells as the view shows them; a store without the product, or that could not be
// read, has no cells (the row says why in ChainRowNote).
QStringList ChainRowCells(const ChainPricesRow& row);
QString ChainRowNote(const ChainPricesRow& row);
// Which cells differ from the selected store's (shown text against shown text); nothing
// is marked when the selected store has no cells to compare with.
std::vector<std::array<bool, kChainColumns>> ChainDifferences(
    const std::vector<ChainPricesRow>& rows, const QString& selectedStore);

// The attachments the chain view keeps: one connection per store, each on a thread of its
// own, open between uses. A failed attachment is dropped, so the next read tries again.
class ChainReaders {
  public:
    // The readers take `settings`' user name, password and connect timeout.
    explicit ChainReaders(const Connection& settings);
    ~ChainReaders();
    ChainReaders(const ChainReaders&) = delete;
    ChainReaders& operator=(const ChainReaders&) = delete;

    // Starts the read of `code` at every store at once; Take gives each store's result.
    class Pending;
    std::shared_ptr<Pending> Start(const std::vector<ChainStore>& stores, int code);
    // Every store's result, in the stores' order (waits for the slowest).
    std::vector<ChainPricesRow> Read(const std::vector<ChainStore>& stores, int code);

  private:
    const Connection& settings_;
    std::vector<std::unique_ptr<ConnectionWorker>> workers_;
};

class ChainReaders::Pending {
  public:
    virtual ~Pending() = default;
    virtual int Count() const = 0;
    // Whether store `i`'s read has ended; Take then gives its row (once).
    virtual bool Ready(int i) const = 0;
    virtual ChainPricesRow Take(int i) = 0;
};

}  // namespace quiravo
