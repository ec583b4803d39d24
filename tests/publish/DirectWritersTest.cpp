/*
 * Checks the direct writers on two levels: the price derivation from price 2 against a table of
 * expected figures, and the writers themselves against a test database, where the row is read back
 * after the writes that succeed. The database test is one sequence on one product row, so each
 * step starts from what the step before left. Its last step installs a trigger that blocks
 * updates, so no successful write of that row can follow it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/ErpTables.h"
#include "publish/DirectWriters.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

TEST(DirectWritersTest, PricesFromPriceTwo) {
    const struct {
        int code;
        double base;
        bool bicycleStore;
        // Price 6 is worked from the unrounded price 5, with the cents coming last: at a bicycle
        // store 17.996 * 1.2 = 21.5952 shows as 21.60, and 21.5952 * 1.1 = 23.7547 gives 23.75,
        // where 21.60 * 1.1 would give 23.76.
        std::array<double, 6> prices;
    } cases[] = {
        {1000101, 100, false, {95.5, 100, 102.5, 105, 105, 110.25}},
        {5000101, 100, false, {97, 100, 101.52, 103.07, 103.07, 108.22}},
        {7000101, 100, false, {99, 100, 101, 102.01, 102.01, 107.11}},
        {1000101, 18, true, {17.19, 18, 18.45, 18.9, 20.34, 22.37}},  // 22.374 to cents
        {1000101, 0.5, true, {0.48, 0.5, 0.51, 0.52, 1.0, 1.1}},
        // The band of the base price itself: 17,996 is below 18, 0,996 below 1.
        {1000101, 17.996, true, {17.19, 18, 18.45, 18.9, 21.6, 23.75}},
        {1000101, 0.996, true, {0.95, 1, 1.02, 1.05, 1.99, 2.19}},
        {1000101, -10, true, {-9.55, -10, -10.25, -10.5, -10, -11}},  // no band: m = 1
        {6000101, 50, false, {50, 50, 50, 50, 50, 52.5}},             // no derivation for the range
    };
    for (const auto& c : cases) {
        const Prices6 p = PricesFromPrice2(c.code, c.base, c.bicycleStore);
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(static_cast<double>(p[i]), c.prices[i])
                << c.code << " " << c.base << " price " << i + 1;
    }
}

class DirectWritersDbTest : public test::ChainTest {};

TEST_F(DirectWritersDbTest, TheWritersTouchOnlyTheirColumns) {
    // The 10 in custo_saida and the 1 in veldraant1 are marks: the price writer must leave both as
    // they are.
    chain->Sql("OLIRA",
               "insert into produtos (codigo, custo_saida, veldraant1, quant1) values (1000101, "
               "10, 1, 9);");
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("OLIRA"));
    connection.Connect();
    WritePricesFromPrice2(connection, 1000101, 100, false);
    Row row = *ReadProduct(connection, 1000101);
    EXPECT_EQ(row.Double("Veldra1"), 95.5);
    EXPECT_EQ(row.Double("Veldra6"), 110.25);
    EXPECT_EQ(row.Double("Custo_Saida"), 10);
    EXPECT_EQ(row.Double("VeldraAnt1"), 1);
    // 2.675 goes up to 2.68 and 6.125 down to 6.12, each to the even cent; rounding halves away
    // from zero would give 6.13 for the last one.
    WriteSixPrices(connection, 1000101, {1.005L, 2.675L, 3, 4, 5, 6.125L});
    row = *ReadProduct(connection, 1000101);
    EXPECT_EQ(row.Double("Veldra1"), 1.0);  // halves to even
    EXPECT_EQ(row.Double("Veldra2"), 2.68);
    EXPECT_EQ(row.Double("Veldra6"), 6.12);
    WriteAllQuantities(connection, 1000101, 12);
    row = *ReadProduct(connection, 1000101);
    EXPECT_EQ(row.Int("Quant1"), 12);
    EXPECT_EQ(row.Int("Quant4"), 12);

    // A database error names the row the writer was writing.
    chain->Sql("OLIRA", R"(
create exception bloqueado 'linha bloqueada pela auditoria';
set term ^ ;
create trigger produtos_bloqueio for produtos before update as
begin
  exception bloqueado;
end^
set term ; ^)");
    // Both writers update the existing row, so the trigger stops each of them. The message must
    // start with the writer's own step and still contain the text of the database exception.
    for (const auto& write : std::vector<std::function<void()>>{
             [&] {
                 WriteSixPrices(connection, 1000101, {1, 2, 3, 4, 5, 6});
             },
             [&] { WriteAllQuantities(connection, 1000101, 3); }}) {
        try {
            write();
            ADD_FAILURE() << "the blocked row was written";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().startsWith("gravando Produtos 1000101: ")) << error.what();
            EXPECT_TRUE(error.message().contains("linha bloqueada pela auditoria")) << error.what();
        }
    }
}

}  // namespace
}  // namespace quiravo
