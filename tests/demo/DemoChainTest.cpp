/*
 * Generates a small demo chain in two of the test databases and checks it from outside, by
 * counting rows with SQL. The options fix the number of products, the orders per store and the
 * seed; the generator fills the databases, and the fixture's counting helper then queries them one
 * at a time. Most checks ask that a kind of row exists, while the counts of zero look for rows
 * that break a rule.
 */
#include <gtest/gtest.h>

#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/Statement.h"
#include "demo/DemoChain.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class DemoChainTest : public test::ChainTest {
  protected:
    // Runs sql on a connection of its own to the database of that key and reads the first column
    // of the first row, so the statement has to return at least one row, as a plain count does.
    int Count(const QString& key, const QString& sql) {
        Connection connection;
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path(key));
        connection.Connect();
        return Statement(connection, sql).Select()[0].value(0).toInt();
    }
};

TEST_F(DemoChainTest, TheDemoDataHasEveryKindOfProductTheRulesTellApart) {
    DemoChainOptions options;
    options.products = 60;
    options.ordersPerStore = 80;
    options.seed = 20261222;  // the sales history is drawn from it: the same chain every run
    options.userName = test::TestChain::User();
    options.password = test::TestChain::Password();
    // Just these two are generated; the last check of the test relies on VELDRA being left out.
    options.stores = {"OLIRA", "SUPORTE"};
    QHash<QString, QString> paths;
    for (const char* key : {"OLIRA", "SUPORTE"}) paths.insert(key, chain->Path(key));
    GenerateDemoChain(paths, options);

    // Each entry is a complete SQL condition, put in place of %1 below, and at least one ordinary
    // product has to meet it.
    const char* const kinds[] = {"nome starting with 'PNEU'",
                                 "nome starting with 'CAMARA'",
                                 "nome containing 'OLEO'",
                                 "nome containing 'GRAXA'",
                                 "fabricante containing 'OLEO'",
                                 "nome starting with 'TINTA'",
                                 "nome containing 'BICICLETA ELETRICA'",
                                 "nome containing 'KIT MONT'",
                                 "classe_id = 1016",
                                 "origem_produto = 1",
                                 "cst_icms = '60'",
                                 "cat is null",
                                 "calc_auto is null",
                                 "site is null"};
    // Codes from 5000000 up belong to the promotion groups; leaving them out keeps such a row from
    // standing in for a missing ordinary product.
    for (const char* kind : kinds)
        EXPECT_GT(Count("OLIRA", QStringLiteral(
                                     "select count(*) from produtos where codigo < 5000000 and %1")
                                     .arg(kind)),
                  0)
            << kind;
    // Promotion-group rows point at their reference product, in their group's range.
    EXPECT_GT(Count("OLIRA", "select count(*) from produtos where codigo >= 5000000"), 0);
    // The left join keeps the promotion rows whose reference does not exist, with r.codigo null,
    // so they are counted too. The group comes from the first digit: code 5000123 belongs in
    // tabela '50'.
    EXPECT_EQ(Count("OLIRA",
                    "select count(*) from produtos g left join produtos r on r.codigo = "
                    "g.codigo_referencia "
                    "where g.codigo >= 5000000 and (r.codigo is null or g.tabela <> "
                    "substring(cast(g.codigo as varchar(7)) from 1 for 1) || '0')"),
              0);
    // The promotion tables carry their group's label, "50000" .. "90000", as the window
    // compares them.
    EXPECT_GT(Count("OLIRA", "select count(*) from tabela"), 0);
    // The list alone would accept a label of another group; the second condition ties it to the
    // row's own code, so 7000123 needs '70000'.
    EXPECT_EQ(Count("OLIRA",
                    "select count(*) from tabela where promocao not in "
                    "('50000', '60000', '70000', '80000', '90000') or promocao <> "
                    "substring(cast(codigo as varchar(7)) from 1 for 1) || '0000'"),
              0);
    EXPECT_EQ(Count("OLIRA", "select count(*) from pedidos_mestre"), 80);
    // The limit moves with the day of the run, so orders with fixed calendar dates would sooner or
    // later fall behind it.
    EXPECT_EQ(Count("OLIRA", "select count(*) from pedidos_mestre where data < current_date - 400"),
              0);
    EXPECT_GT(Count("OLIRA", "select count(*) from pedidos_produtos where tipo_pagamento = 1"), 0);
    EXPECT_GT(
        Count("OLIRA", "select count(*) from pedidos_mestre where tipo_pedido = 'TRANSFERENCIA'"),
        0);
    // A table name cannot be a bound parameter, so it is set into the text of the statement.
    for (const char* table : {"calculo", "tabela", "n_promocao", "n_compras", "log_calculo",
                              "produtos_preco_minimo", "entradas", "entradaresumo"})
        EXPECT_GT(Count("OLIRA", QStringLiteral("select count(*) from %1").arg(table)), 0) << table;
    EXPECT_EQ(Count("SUPORTE", "select count(*) from propriedade where valor like '%DEMO%'"), 4);
    EXPECT_GT(Count("SUPORTE", "select count(distinct valor) from valores_padrao"), 100);
    // Nothing for the stores that were not asked for.
    EXPECT_EQ(Count("VELDRA", "select count(*) from produtos"), 0);
}

}  // namespace
}  // namespace quiravo
