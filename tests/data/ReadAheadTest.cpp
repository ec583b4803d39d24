#include <gtest/gtest.h>

#include "data/Connection.h"
#include "data/ReadAhead.h"
#include "data/Statement.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// Two families: 1000000 with its group product 6000000, and 1000001.
constexpr char kProducts[] = R"(
insert into produtos (codigo, codigo_referencia, nome, tabela) values (1000000, 1000000, 'PNEU', 'NR');
insert into produtos (codigo, codigo_referencia, nome, tabela) values (6000000, 1000000, 'PNEU', '60');
insert into produtos (codigo, codigo_referencia, nome, tabela) values (1000001, 1000001, 'CAMARA', 'NR');
insert into n_promocao (produto, flag2) values (1000000, 3);
insert into n_promocao (produto, flag2) values (1000001, 4);
commit;
)";

class ReadAheadTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kProducts);
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("VELDRA"));
        connection.Connect();
        connection.statementRan = [this](const QString& sql, const auto&) {
            if (sql == BatchFlag2Sql()) ++sent;
        };
    }

    // "value" of the permission check's flag 2, "value*" when the select went to the server.
    QString Flag2(int code) {
        const int before = sent;
        const Rows rows = Statement(connection, BatchFlag2Sql()).Bind("codigo", code).Select();
        QString text = rows.empty() ? QStringLiteral("-") : rows[0].value(0).toString();
        if (sent > before) text += QLatin1Char('*');
        return text;
    }

    Connection connection;
    int sent = 0;
};

// What a write may have changed is read again, and nothing else: a write of a family's rows
// takes back the answers of that family's codes, one of another table none, one that names no
// code (or a procedure) every answer of the tables it may touch; a trial reads for itself.
TEST_F(ReadAheadTest, AWriteTakesBackTheAnswersItMayHaveChanged) {
    struct Case {
        const char* name;
        const char* sql;    // run after the read ahead, with :codigo bound to 1000000
        QStringList flags;  // of 1000000, 6000000 and 1000001 afterwards
    };
    const Case cases[] = {
        {"nothing written", nullptr, {"3", "3", "4"}},
        {"the reference's flags",
         "update n_promocao set flag2 = flag2 + 10 where produto = :codigo",
         {"13*", "13*", "4"}},
        {"a product of the family",
         "update produtos set nome = 'PNEU' where codigo = :codigo",
         {"3*", "3*", "4"}},
        {"another table", "update calculo set loja = 'X' where codigo = :codigo", {"3", "3", "4"}},
        {"no code named", "update n_promocao set flag2 = flag2 + 1", {"4*", "4*", "5*"}},
        {"a procedure",
         "execute procedure produtos_atualiza_quant :codigo, 1, 1, 1, 1",
         {"3*", "3*", "4*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chain->Sql("VELDRA",
                   "update n_promocao set flag2 = 3 where produto = 1000000;\n"
                   "update n_promocao set flag2 = 4 where produto = 1000001;\ncommit;\n");
        ReadAhead ahead(connection);
        ReadBatchItemsAhead(ahead, {1000000, 6000000, 1000001}, {}, false);
        if (c.sql)
            Statement(connection, QString::fromUtf8(c.sql)).Bind("codigo", 1000000).Execute();
        EXPECT_EQ((QStringList{Flag2(1000000), Flag2(6000000), Flag2(1000001)}), c.flags);
    }
}

TEST_F(ReadAheadTest, ACodeNotReadOrNotFoundOrATrialGoesToTheServer) {
    ReadAhead ahead(connection);
    ReadBatchItemsAhead(ahead, {1000000, 2000000}, {}, false);
    EXPECT_EQ(Flag2(2000000), "-");   // read ahead: no product
    EXPECT_EQ(Flag2(1000001), "4*");  // not read ahead
    connection.BeginTrial();
    Statement(connection, "update n_promocao set flag2 = 8 where produto = 1000000").Execute();
    EXPECT_EQ(Flag2(1000000), "8*");
    connection.EndTrial();
    EXPECT_EQ(Flag2(1000000), "3*");
}

// A trigger of the store's may write rows no statement names: then nothing is read ahead.
TEST_F(ReadAheadTest, AStoreWithTriggersOfItsOwnReadsEachItemForItself) {
    chain->Sql("VELDRA",
               "set term ^ ;\n"
               "create trigger espelha_flag for n_compras after insert as begin end^\n"
               "set term ; ^\n");
    ReadAhead ahead(connection);
    ReadBatchItemsAhead(ahead, {1000000, 1000001}, {}, false);
    EXPECT_EQ(Flag2(1000000), "3*");
    EXPECT_EQ(Flag2(1000001), "4*");
}

}  // namespace
}  // namespace quiravo
