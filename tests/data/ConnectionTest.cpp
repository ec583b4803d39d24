#include <gtest/gtest.h>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class ConnectionTest : public test::ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("VELDRA"));
        connection.Connect();
    }
    Connection connection;
};

TEST_F(ConnectionTest, StatementsBindByNameAndUnboundNamesGoAsNull) {
    Statement(connection,
              "insert into produtos (codigo, codigo_referencia, nome, veldra1, cat, site) "
              "values (:Codigo, :Codigo, :Nome, :Valor, :Cat, :Site)")
        .Bind("Codigo", 1000001)
        .Bind("Nome", QStringLiteral("GUIDÃO 'ALUMÍNIO'"))
        .Bind("Valor", 12.34)
        .Execute();  // :Cat and :Site never bound
    const Rows rows = Statement(connection,
                                "select nome, veldra1, cat, site, codigo_referencia "
                                "from produtos where codigo = :Codigo")
                          .Bind("codigo", 1000001)
                          .Select();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("NOME").toString(), QStringLiteral("GUIDÃO 'ALUMÍNIO'"));
    EXPECT_DOUBLE_EQ(rows[0].value("VELDRA1").toDouble(), 12.34);
    EXPECT_TRUE(rows[0].isNull("CAT"));
    EXPECT_TRUE(rows[0].isNull("SITE"));
    EXPECT_EQ(rows[0].value("CODIGO_REFERENCIA").toInt(), 1000001);
}

TEST_F(ConnectionTest, UpdateOrInsertTellsInsertFromUpdateAndProceduresRun) {
    const QString upsert =
        "update or insert into n_promocao (produto, flag1) values (:Produto, :Flag) "
        "matching (produto)";
    Statement first(connection, upsert);
    first.Bind("Produto", 1000002).Bind("Flag", 1).Execute();
    EXPECT_EQ(first.RowsAffected(), 1);
    Statement second(connection, upsert);
    second.Bind("Produto", 1000002).Bind("Flag", 0).Execute();
    EXPECT_EQ(second.RowsAffected(), 0);

    Statement(connection, "insert into produtos (codigo) values (1000003)").Execute();
    Statement(connection, "execute procedure produtos_atualiza_quant :c, :q1, :q2, :q3, :q4")
        .Bind("c", 1000003).Bind("q1", 1).Bind("q2", 2).Bind("q3", 3).Bind("q4", 4)
        .Execute();
    const Rows rows =
        Statement(connection, "select quant1, quant4 from produtos where codigo = 1000003").Select();
    EXPECT_EQ(rows[0].value(0).toInt(), 1);
    EXPECT_EQ(rows[0].value(1).toInt(), 4);
}

TEST_F(ConnectionTest, AFailedStatementRaisesTheServerTextAndLeavesTheConnectionUsable) {
    try {
        Statement(connection, "insert into tabela_que_nao_existe values (1)").Execute();
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().contains("TABELA_QUE_NAO_EXISTE")) << error.what();
    }
    EXPECT_NO_THROW(Statement(connection, "select count(*) from produtos").Select());
}

TEST_F(ConnectionTest, WrongPasswordGivesTheServersLoginError) {
    Connection other;
    other.SetCredentials(test::TestChain::User(), QStringLiteral("senha-errada"));
    other.SetDatabaseName(chain->Path("VELDRA"));
    try {
        other.Connect();
        FAIL() << "connected with a wrong password";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().contains("password")) << error.what();
        EXPECT_FALSE(error.message().contains("senha-errada"));
    }
    EXPECT_FALSE(other.Connected());
    EXPECT_THROW(other.Database(), DatabaseError);
}

TEST_F(ConnectionTest, AVisitAlwaysPointsBack) {
    {
        DatabaseVisit visit(connection, chain->Path("SUPORTE"));
        EXPECT_EQ(connection.DatabaseName(), chain->Path("SUPORTE"));
        Statement(connection, "insert into valores_padrao (valor) values (9.9)").Execute();
    }
    EXPECT_EQ(connection.DatabaseName(), chain->Path("VELDRA"));
    EXPECT_NO_THROW(Statement(connection, "select count(*) from produtos").Select());

    // A read that fails inside the visit, and a visit that cannot connect.
    try {
        DatabaseVisit visit(connection, chain->Path("SUPORTE"));
        Statement(connection, "select * from produtos").Select();  // not in the support db
        FAIL();
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(connection.DatabaseName(), chain->Path("VELDRA"));
    EXPECT_THROW(DatabaseVisit(connection, "localhost:/nao/existe.fdb"), DatabaseError);
    EXPECT_EQ(connection.DatabaseName(), chain->Path("VELDRA"));
    EXPECT_TRUE(connection.Connected());
}

TEST(StatementTest, ParameterNamesSkipLiteralsAndRepeats) {
    EXPECT_EQ(Statement::ParameterNames(
                  "select ':nao' from x where a = :Codigo and b = :codigo or c = :Loja_2"),
              (QStringList{"Codigo", "Loja_2"}));
}

}  // namespace
}  // namespace quiravo
