/*
 * Writes rows through the ERP table descriptions into a test database and reads them back,
 * checking column types, defaults, refusals and error texts. The fixture connects to NORVALE
 * before each test; the product tests then insert rows under codes of their own, so a value read
 * can be traced to the insert above it. The last test opens a second connection to the same
 * database, which holds a row locked while the fixture's connection tries to write it.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/Statement.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class ErpTablesTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal failure in ChainTest::SetUp ends only that call, so without this check the lines
        // below would go on with a chain that may not be ready.
        if (HasFatalFailure()) return;
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("NORVALE"));
        connection.Connect();
    }
    Connection connection;
};

// A value of the column's type that tells columns apart.
QVariant Sample(const ColumnSpec& column, int index) {
    // Numbers and dates add the column's position to a base: column 3 gets 1000003 as an integer,
    // 13.5 as a numeric and 04/01/2026 as a date. A numeric needs one decimal place only, so it
    // can be compared without a tolerance.
    switch (column.type) {
        case ColumnType::Integer:
            return 1000000 + index;
        case ColumnType::Float:
            return 1234.5678 + index;
        case ColumnType::Numeric:
            return 10.5 + index;
        // One character fits every text column; "Ç" crosses the WIN1252 conversion.
        case ColumnType::Text:
            return index % 2 ? QString(QChar('A' + index % 26)) : QStringLiteral("Ç");
        case ColumnType::Date:
            return QDate(2026, 1, 1).addDays(index);
        case ColumnType::Time:
            return QTime(10, 20, index % 60);
        case ColumnType::Timestamp:
            return QDateTime(QDate(2025, 6, 1).addDays(index), QTime(8, 30));
    }
    return {};
}

TEST_F(ErpTablesTest, EveryColumnOfEveryTableRoundTripsWithItsType) {
    for (const TableSpec* table : erp::AllTables()) {
        const bool support = table == &erp::Propriedade || table == &erp::VALORES_PADRAO;
        // The support tables are reached in SUPORTE, not NORVALE. Declared outside the if, the
        // visit covers both the write and the read of this table and ends with the loop's pass.
        std::optional<DatabaseVisit> visit;
        if (support) visit.emplace(connection, chain->Path("SUPORTE"));
        Row row;
        int index = 0;
        for (const ColumnSpec& column : table->columns)
            row.Set(column.name, Sample(column, index++));
        // Replaces the one-character sample. The comparison below takes its expected values from
        // this same row, so it looks for "NR" too.
        if (table == &erp::Produtos) row.Set("Tabela", "NR");
        if (table->key)
            UpsertRow(connection, *table, row);
        else
            InsertRow(connection, *table, row);
        // A table without a key is searched by its first column, with the sample just written
        // there.
        const char* where = table->key ? table->key : table->columns[0].name;
        const auto rows = SelectRows(connection, *table, where, row.Value(where));
        ASSERT_EQ(rows.size(), 1u) << table->name;
        for (const ColumnSpec& column : table->columns) {
            const QString name = QString::fromLatin1(column.name);
            EXPECT_EQ(rows[0].Value(name), row.Value(name)) << table->name << "." << column.name;
        }
    }
}

TEST_F(ErpTablesTest, MissingRowsAndNullsReadTheErpDefaults) {
    // Nothing is stored for 1000001 yet, so these three reads show the answers for a missing row;
    // the promotion read at the end covers a row with null columns.
    const PromotionFlags flags = ReadPromotionFlags(connection, 1000001);
    for (int f : flags.flag) EXPECT_EQ(f, 0);
    EXPECT_EQ(flags.abc, "");
    const MinimumPrices minimum = ReadMinimumPrices(connection, 1000001);
    EXPECT_EQ(minimum.cash, 0);
    EXPECT_EQ(minimum.others, 0);
    const DollarQuotes quotes = ReadDollarQuotes(connection, 1000001);
    EXPECT_EQ(quotes.negociado + quotes.calculado + quotes.pago + quotes.recalculado, 0);
    EXPECT_FALSE(quotes.dtNegociado || quotes.dtCalculado || quotes.dtPago || quotes.dtRecalculado);

    InsertRow(connection, erp::Produtos, Row{{"Codigo", 1000001}});
    InsertRow(connection, erp::Produtos,
              Row{{"Codigo", 1000002}, {"Cat", 0}, {"Calc_Auto", "NAO"}, {"Site", "S"}});
    InsertRow(connection, erp::Produtos, Row{{"Codigo", 1000003}, {"Cat", 60}});
    // The first product leaves Cat, Calc_Auto and Site null and must read 100, "SIM" and "N". A
    // stored Cat of 0 reads 100 as well, while 60 and the stored texts come back as written.
    const struct {
        int code;
        double cat;
        const char* calcAuto;
        const char* site;
    } cases[] = {{1000001, 100, "SIM", "N"}, {1000002, 100, "NAO", "S"}, {1000003, 60, "SIM", "N"}};
    for (const auto& c : cases) {
        const auto product = ReadProduct(connection, c.code);
        ASSERT_TRUE(product) << c.code;
        EXPECT_EQ(product->Double("Cat"), c.cat) << c.code;
        EXPECT_EQ(product->Text("Calc_Auto"), c.calcAuto) << c.code;
        EXPECT_EQ(product->Text("Site"), c.site) << c.code;
    }
    EXPECT_FALSE(ReadProduct(connection, 4999999));

    UpsertRow(connection, erp::N_Promocao,
              Row{{"Produto", 1000001}, {"flag2", 15}, {"flag_abc", "B"}});
    const PromotionFlags stored = ReadPromotionFlags(connection, 1000001);
    EXPECT_EQ(stored.flag[1], 15);
    EXPECT_EQ(stored.flag[0], 0);  // null reads 0
    EXPECT_EQ(stored.abc, "B");
}

TEST_F(ErpTablesTest, AnUnknownColumnIsRefusedBeforeAnySql) {
    EXPECT_THROW(UpsertRow(connection, erp::Tabela, Row{{"Codigo", 1}, {"Codigo; drop", 1}}),
                 AppError);
}

TEST_F(ErpTablesTest, AFailedWriteNamesItsTableAndKey) {
    InsertRow(connection, erp::Produtos, Row{{"Codigo", 1000020}});
    // The code is already taken, so the server refuses the insert. The message must begin with the
    // table and code and still carry the server's own text, matched here by one word in either
    // case.
    try {
        InsertRow(connection, erp::Produtos, Row{{"Codigo", 1000020}});
        FAIL() << "a second row with the same code was inserted";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().startsWith("gravando Produtos 1000020: ")) << error.what();
        EXPECT_TRUE(error.message().contains("PRIMARY", Qt::CaseInsensitive)) << error.what();
    }
}

TEST_F(ErpTablesTest, AnUpdateChangesOnlyItsColumnsAndInsertsNothing) {
    InsertRow(connection, erp::Produtos,
              Row{{"Codigo", 1000030}, {"Veldra1", 10.0}, {"Quant1", 4}});
    UpdateRow(connection, erp::Produtos, Row{{"Codigo", 1000030}, {"Veldra1", 12.5}});
    // No row has this code: the update matches nothing, throws nothing and, as the select below
    // shows, adds nothing.
    UpdateRow(connection, erp::Produtos, Row{{"Codigo", 1000031}, {"Veldra1", 1.0}});
    const auto rows = SelectRows(connection, erp::Produtos, "Codigo", 1000030);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Double("Veldra1"), 12.5);
    EXPECT_EQ(rows[0].Int("Quant1"), 4);
    EXPECT_TRUE(SelectRows(connection, erp::Produtos, "Codigo", 1000031).empty());
    // Without its key the row does not say which product to update, so an AppError is expected.
    EXPECT_THROW(UpdateRow(connection, erp::Produtos, Row{{"Veldra1", 1.0}}), AppError);
}

TEST_F(ErpTablesTest, AStatementWaitingOnALockedRowIsCancelledAndReported) {
    InsertRow(connection, erp::Produtos, Row{{"Codigo", 1000010}, {"Veldra1", 10.0}});
    // Another workstation holds the row in an open transaction.
    {
        // The enclosing braces destroy this object and its query before removeDatabase, since Qt
        // wants neither left in use when a connection is removed.
        QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "other-workstation");
        other.setDatabaseName(chain->Path("NORVALE"));
        other.setUserName(test::TestChain::User());
        other.setPassword(test::TestChain::Password());
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        ASSERT_TRUE(other.transaction());
        QSqlQuery hold(other);
        // Left uncommitted, this update keeps the row locked until the rollback below, so the
        // statement on the fixture's connection has to wait.
        ASSERT_TRUE(hold.exec("update produtos set veldra1 = 11 where codigo = 1000010"));

        connection.SetLockTimeoutSeconds(1);
        QElapsedTimer timer;
        timer.start();
        try {
            Statement(connection, "update produtos set veldra1 = 12 where codigo = :Codigo")
                .Bind("Codigo", 1000010)
                .Execute();
            FAIL() << "the update did not wait";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().startsWith("Tempo de espera esgotado (1 s)"))
                << error.what();
            EXPECT_TRUE(error.message().contains("cancel")) << error.what();
        }
        EXPECT_LT(timer.elapsed(), 10000);
        hold.finish();
        other.rollback();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-workstation");
    // The window's connection goes on working, and the row is free again.
    Statement(connection, "update produtos set veldra1 = 12 where codigo = 1000010").Execute();
    // Reading 12 shows that the other connection's 11 was rolled back and that the cancelled
    // statement left this connection able to write.
    EXPECT_EQ(ReadProduct(connection, 1000010)->Double("Veldra1"), 12.0);
}

}  // namespace
}  // namespace quiravo
