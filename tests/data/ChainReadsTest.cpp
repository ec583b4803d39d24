/*
 * Reads one product from several store databases through ChainReaders and checks the cells, the
 * note and the difference marks made from each row. The fixture fills the databases, loads the
 * store paths into the process-wide state and then breaks one path, so a single read meets
 * complete, partial, absent and unreachable stores. Reading must leave the databases unchanged,
 * which a fingerprint taken before and after confirms.
 */
#include <gtest/gtest.h>

#include "data/ChainReads.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// The same product at three stores with prices that differ in places; a fourth store has
// it without a calculation, LIMBARA does not have it, and MOVILTA cannot be reached.
const char* const kVeldra = R"(
insert into produtos (codigo, codigo_referencia, nome, estoque_atual, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6)
  values (1000101, 1000101, 'RETROVISOR', 12, 100, 104, 108, 112, 95, 90);
insert into calculo (codigo, custo_saida, lucro) values (1000101, 61.5, 38.5);
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'CARLOS', '2026-11-30 09:00:00');
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'ANA', '2026-12-01 10:15:00');
)";
// Differs from VELDRA in the first price, 99.9 against 100, and in stock, 3 against 12; these are
// the two cells the comparison must mark.
const char* const kNorvale = R"(
insert into produtos (codigo, codigo_referencia, nome, estoque_atual, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6)
  values (1000101, 1000101, 'RETROVISOR', 3, 99.9, 104, 108, 112, 95, 90);
insert into calculo (codigo, custo_saida, lucro) values (1000101, 61.5, 38.5);
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'ANA', '2026-12-01 10:15:00');
)";
// Prices and stock equal VELDRA's, but there are no calculo or log_calculo rows, so cost, margin,
// date and user are what differs.
const char* const kOlira = R"(
insert into produtos (codigo, codigo_referencia, nome, estoque_atual, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6)
  values (1000101, 1000101, 'RETROVISOR', 12, 100, 104, 108, 112, 95, 90);
)";
// A group code whose reference row is missing: not found, as a load counts it.
const char* const kTrilhax = R"(
insert into produtos (codigo, codigo_referencia, nome, veldra1) values (1000101, 1000999, 'RETROVISOR', 100);
)";

class ChainReadsTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on with an unfinished chain.
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kVeldra);
        chain->Sql("NORVALE", kNorvale);
        chain->Sql("OLIRA", kOlira);
        chain->Sql("TRILHAX", kTrilhax);
        // The state is shared by the whole process, so it is reset to keep out values from an
        // earlier test.
        Process() = ProcessState();
        ASSERT_TRUE(ReadStoreConfig(chain->HostFolder(), Process()));
        // Set after the configuration has been read, so that the broken path is the one that
        // stays.
        Process().StoreDatabasePath[QStringLiteral("MOVILTA")] =
            QStringLiteral("localhost:") + chain->Folder() + QStringLiteral("/nao-existe.fdb");
        settings.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    }
    // The returned reference points into the caller's vector and is valid only as long as that
    // vector. A missing store throws with its name, which fails the test.
    const ChainPricesRow& Row(const std::vector<ChainPricesRow>& rows, const char* store) {
        for (const ChainPricesRow& row : rows)
            if (row.store == QLatin1String(store)) return row;
        throw std::runtime_error(store);
    }
    Connection settings;
};

TEST_F(ChainReadsTest, EveryStoreInTheListsOrderWithWhatItsDatabaseHolds) {
    const QString before = chain->Fingerprint();
    ChainReaders readers(settings);
    const std::vector<ChainPricesRow> rows = readers.Read(ChainStores(Process()), 1000101);
    ASSERT_EQ(rows.size(), kStores.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].store, QLatin1String(kStores[i].name));

    // Two log rows exist for this product; the cells show the later one, ANA on 1 December, not
    // CARLOS on 30 November.
    EXPECT_EQ(ChainRowCells(Row(rows, "VELDRA")),
              QStringList({"100,00", "104,00", "108,00", "112,00", "95,00", "90,00", "61,50",
                           "38,50", "12", "01/12/2026 10:15:00", "ANA"}));
    EXPECT_EQ(ChainRowNote(Row(rows, "VELDRA")), "");
    // Present without a calculation: prices and stock, no cost nor margin, no user.
    EXPECT_EQ(ChainRowCells(Row(rows, "OLIRA")),
              QStringList({"100,00", "104,00", "108,00", "112,00", "95,00", "90,00", "", "", "12",
                           "", ""}));
    EXPECT_EQ(ChainRowNote(Row(rows, "OLIRA")), "Produto não calculado nesta loja");
    // Both stores give the same answer for different reasons: one has no row for the product, the
    // other has a row whose codigo_referencia 1000999 does not exist.
    for (const char* missing : {"LIMBARA", "TRILHAX"}) {
        EXPECT_TRUE(ChainRowCells(Row(rows, missing)).isEmpty()) << missing;
        EXPECT_EQ(ChainRowNote(Row(rows, missing)), "Produto não cadastrado nesta loja") << missing;
    }
    const ChainPricesRow& unreachable = Row(rows, "MOVILTA");
    EXPECT_FALSE(unreachable.values);
    EXPECT_FALSE(unreachable.error.isEmpty());
    EXPECT_TRUE(ChainRowNote(unreachable).startsWith("Não foi possível ler a loja MOVILTA: "));
    EXPECT_EQ(chain->Fingerprint(), before);  // nothing written

    // The attachments are kept: a second read gives the same, the unreachable store is
    // tried afresh and fails again.
    const std::vector<ChainPricesRow> again = readers.Read(ChainStores(Process()), 1000101);
    EXPECT_EQ(ChainRowCells(Row(again, "NORVALE")), ChainRowCells(Row(rows, "NORVALE")));
    EXPECT_FALSE(Row(again, "MOVILTA").values);
}

TEST_F(ChainReadsTest, CellsThatDifferFromTheSelectedStoreAreMarked) {
    ChainReaders readers(settings);
    const std::vector<ChainPricesRow> rows = readers.Read(ChainStores(Process()), 1000101);
    // Collects the marked columns of one store. The marks run parallel to rows, and columns are
    // gathered in ascending order, so the expected lists below must be in that order too.
    auto marked = [&](const QString& selected, const char* store) {
        const auto marks = ChainDifferences(rows, selected);
        QList<int> columns;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].store == QLatin1String(store))
                for (int c = 0; c < kChainColumns; ++c)
                    if (marks[r][c]) columns << c;
        return columns;
    };
    // A difference shows from either side: VELDRA against NORVALE and NORVALE against VELDRA mark
    // the same two columns. A store compared with itself marks none.
    const struct {
        const char* selected;
        const char* store;
        QList<int> columns;
    } cases[] = {
        {"VELDRA", "VELDRA", {}},
        {"VELDRA", "NORVALE", {kChainPrice1, kChainStock}},
        {"VELDRA", "OLIRA", {kChainCost, kChainMargin, kChainDate, kChainUser}},
        {"VELDRA", "LIMBARA", {}},  // no cells to mark
        {"VELDRA", "MOVILTA", {}},
        {"NORVALE", "VELDRA", {kChainPrice1, kChainStock}},
        // Nothing to compare with: the selected store lacks the product or cannot be read.
        {"LIMBARA", "VELDRA", {}},
        {"MOVILTA", "NORVALE", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(marked(QString::fromLatin1(c.selected), c.store), c.columns)
            << c.selected << " / " << c.store;
}

}  // namespace
}  // namespace quiravo
