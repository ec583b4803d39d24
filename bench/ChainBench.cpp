// "Preços na rede": the product at the thirteen stores at once, against the slowest single
// store's reads over an attachment opened beforehand, measured in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>

#include "BenchChain.h"
#include "data/ActionReads.h"
#include "data/ChainReads.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/SalesReads.h"
#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

// Wall time of one call in nanoseconds, on the steady clock so that a change of the system time
// cannot distort it.
double NsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// Each iteration times the read of all stores together and then every store alone, so both sides
// meet the same machine and server load. The framework's own time column covers both parts; the
// counters hold the separated figures.
void BM_ChainPrices(benchmark::State& state) {
    const QString host = bench::Chain();
    ProcessState process;
    ReadStoreConfig(host, process);
    Connection settings;
    // Holds only the credentials here; they are copied to each single-store connection below,
    // which then gets its own path.
    settings.SetCredentials(qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD"));
    const std::vector<ChainStore> stores = ChainStores(process);
    const int code = 1000010;
    ChainReaders readers(settings);
    readers.Read(stores, code);  // the kept attachments, opened once
    // Each store alone, on an attachment of its own opened beforehand.
    std::vector<std::unique_ptr<Connection>> single;
    for (const ChainStore& store : stores) {
        auto connection = std::make_unique<Connection>();
        settings.CopyCredentialsTo(*connection);
        connection->SetDatabaseName(store.path);
        connection->Connect();
        single.push_back(std::move(connection));
    }
    // Sums over all iterations, one per store in the order of stores.
    std::vector<double> storeNs(stores.size(), 0);
    double chainNs = 0;
    bool found = false;
    for (auto _ : state) {
        chainNs += NsOf([&] {
            const auto rows = readers.Read(stores, code);
            // Checks the first store's row, testing that values is present before looking inside.
            // The flag keeps the result of the last iteration.
            found = rows[0].values && rows[0].values->found;
        });
        for (std::size_t i = 0; i < single.size(); ++i)
            storeNs[i] += NsOf([&] {
                // Lives until the read is done, so its set-up and tear-down are timed along with
                // the read.
                const ActionReads reads(*single[i]);
                benchmark::DoNotOptimize(ReadStorePrices(*single[i], code));
            });
    }
    // A product that is not there would make the reads look cheaper than they are, so the result
    // is reported as an error.
    if (!found) state.SkipWithError("o produto não está na VELDRA da rede de medida");
    const double rounds = static_cast<double>(state.iterations());
    // The slowest store is the one with the largest total, not the worst single read. With 20
    // iterations, a largest total of 100 ms gives 5 ms; a chain total of 120 ms gives 6 ms and a
    // ratio of 1.2.
    const double slowest = *std::max_element(storeNs.begin(), storeNs.end()) / rounds;
    state.counters["chain_ms"] = chainNs / rounds / 1e6;
    state.counters["slowest_store_ms"] = slowest / 1e6;
    state.counters["ratio"] = chainNs / rounds / slowest;
}
// Runs for at least two seconds, so that the averages rest on many iterations when a read takes
// milliseconds.
BENCHMARK(BM_ChainPrices)->Unit(benchmark::kMillisecond)->MinTime(2);

// The chart's read of one store, against the footer's own sales read in the same run.
void BM_SalesChart(benchmark::State& state) {
    const QString host = bench::Chain();
    ProcessState process;
    ReadStoreConfig(host, process);
    Connection connection;
    connection.SetCredentials(qEnvironmentVariable("ISC_USER"),
                              qEnvironmentVariable("ISC_PASSWORD"));
    connection.SetDatabaseName(process.DatabasePathOfStore(QStringLiteral("VELDRA")));
    connection.Connect();
    const int code = 1000010;
    double chartNs = 0, footerNs = 0;
    for (auto _ : state) {
        chartNs += NsOf([&] {
            const ActionReads reads(connection);
            // The date is fixed, so the result does not depend on the day the benchmark is run.
            benchmark::DoNotOptimize(ReadSalesChart(connection, code, code, QDate(2026, 12, 26)));
        });
        // Same connection and product as the chart read just before, timed on its own.
        footerNs += NsOf([&] {
            const ActionReads reads(connection);
            benchmark::DoNotOptimize(ReadSalesRows(connection, code));
        });
    }
    state.counters["chart_ms"] = chartNs / state.iterations() / 1e6;
    state.counters["footer_sales_ms"] = footerNs / state.iterations() / 1e6;
    // Both sums cover the same number of iterations, so the totals can be divided directly.
    state.counters["ratio"] = chartNs / footerNs;
}
BENCHMARK(BM_SalesChart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quiravo

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
