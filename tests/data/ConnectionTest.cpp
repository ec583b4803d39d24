#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <chrono>
#include <functional>
#include <thread>

#include "core/AppError.h"
#include "data/ActionReads.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "support/EndAttachment.h"
#include "support/SilentServer.h"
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
        .Bind("c", 1000003)
        .Bind("q1", 1)
        .Bind("q2", 2)
        .Bind("q3", 3)
        .Bind("q4", 4)
        .Execute();
    const Rows rows =
        Statement(connection, "select quant1, quant4 from produtos where codigo = 1000003")
            .Select();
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
    EXPECT_THROW(other.Current(), DatabaseError);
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

TEST(ConnectFailureTest, TheClientsTextTellsWhatHappened) {
    struct Case {
        const char* text;
        ConnectFailure kind;
    } const cases[] = {
        {"Unable to complete network request to host \"127.0.0.1\". Failed to establish a "
         "connection.",
         ConnectFailure::Refused},
        {"Unable to complete network request to host \"erp\". Failed to locate host machine. "
         "The specified name was not found in the hosts file or Domain Name Services.",
         ConnectFailure::UnknownHost},
        {"Your user name and password are not defined. Ask your database administrator to set "
         "up a Firebird login.",
         ConnectFailure::WrongLogin},
        {"I/O error during \"open\" operation for file \"/dados/kwt.fdb\" Error while trying "
         "to open file No such file or directory",
         ConnectFailure::DatabaseMissing},
        {"Database already opened with engine instance, incompatible with current",
         ConnectFailure::DatabaseInUse},
        {"lock time-out on wait transaction object /dados/kwt.fdb is in use",
         ConnectFailure::DatabaseInUse},
        {"database /dados/kwt.fdb shutdown", ConnectFailure::DatabaseInUse},
        {"connection rejected by remote interface", ConnectFailure::TimedOut},
        {"Connection timed out", ConnectFailure::TimedOut},
        {"unsupported on-disk structure for file /dados/kwt.fdb", ConnectFailure::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyConnectFailure(QString::fromUtf8(c.text)), c.kind) << c.text;
}

TEST(ConnectFailureTest, TheServerIsThePartBeforeTheColonUnlessItIsADrive) {
    struct Case {
        const char* connection;
        const char* server;
    } const cases[] = {
        {"erp:d:\\kwt\\dados\\kwt.fdb", "erp"},
        {"10.0.0.5/3051:/dados/kwt.fdb", "10.0.0.5/3051"},
        {"localhost:/tmp/x.fdb", "localhost"},
        {"d:\\kwt\\dados\\kwt.fdb", ""},
        {"c:/kwt/kwt.fdb", ""},
        {"/srv/demo/veldra.fdb", ""},
        {"inet://erp:3051/d:\\kwt.fdb", "erp:3051"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerOfConnectionString(QString::fromUtf8(c.connection)),
                  QString::fromUtf8(c.server))
            << c.connection;
}

// Connects that fail for each reason the client tells apart; the error names the store,
// the server and what happened, with the client's own text after it.
TEST_F(ConnectionTest, AFailedConnectSaysWhichStoreWhichServerAndWhatHappened) {
    ASSERT_TRUE(ReadStoreConfig(chain->HostFolder(), Process()));
    const QString veldra = chain->Path("VELDRA");
    const QString closed = QStringLiteral("127.0.0.1/%1").arg(test::ClosedPort());
    struct Case {
        QString path;
        QString password;
        ConnectFailure kind;
        QString server;
        QString store;
        QString says;
    } const cases[] = {
        {veldra, "senha-errada", ConnectFailure::WrongLogin, "localhost", "VELDRA",
         "usuário ou senha não aceitos pelo servidor"},
        {"localhost:/nao/existe.fdb", test::TestChain::Password(), ConnectFailure::DatabaseMissing,
         "localhost", "", "o arquivo do banco de dados não foi encontrado no servidor"},
        {closed + ":/dados/kwt.fdb", test::TestChain::Password(), ConnectFailure::Refused, closed,
         "", "o servidor recusou a conexão"},
        {"servidor-que-nao-existe.invalid:/dados/kwt.fdb", test::TestChain::Password(),
         ConnectFailure::UnknownHost, "servidor-que-nao-existe.invalid", "",
         "o nome do servidor não foi encontrado"},
    };
    for (const Case& c : cases) {
        Connection other;
        other.SetCredentials(test::TestChain::User(), c.password);
        other.SetDatabaseName(c.path);
        try {
            other.Connect();
            ADD_FAILURE() << "connected to " << c.path.toStdString();
        } catch (const ConnectError& error) {
            EXPECT_EQ(error.Kind(), c.kind) << error.what();
            EXPECT_EQ(error.DatabasePath(), c.path);
            EXPECT_EQ(error.Store(), c.store) << error.what();
            EXPECT_EQ(error.Server(), c.server);
            EXPECT_TRUE(error.message().contains(c.says)) << error.what();
            EXPECT_TRUE(error.message().contains(c.path)) << error.what();
            const QString opening = "Não foi possível conectar ao banco de dados " + c.store;
            EXPECT_TRUE(error.message().startsWith(opening.trimmed())) << error.what();
            EXPECT_FALSE(error.ServerText().isEmpty());
            EXPECT_TRUE(error.message().endsWith(error.ServerText())) << error.what();
            EXPECT_FALSE(error.message().contains("senha-errada"));
        }
        EXPECT_FALSE(other.Connected());
    }
    Process() = ProcessState();
}

// A server that accepts and never answers holds a connect only as long as the limit; the
// caller's hook runs meanwhile, and the connection can connect elsewhere right after.
TEST_F(ConnectionTest, AServerThatNeverAnswersGivesUpAfterTheLimit) {
    test::SilentServer silent;
    ASSERT_TRUE(silent.Listening());
    Connection other;
    other.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    other.SetConnectTimeoutSeconds(1);
    int hookRuns = 0;
    other.whileConnecting = [&] { ++hookRuns; };
    other.SetDatabaseName(silent.DatabasePath());
    try {
        other.Connect();
        FAIL() << "connected to a silent server";
    } catch (const ConnectError& error) {
        EXPECT_EQ(error.Kind(), ConnectFailure::TimedOut);
        EXPECT_EQ(error.Server(), QStringLiteral("127.0.0.1/%1").arg(silent.Port()));
        EXPECT_TRUE(error.ServerText().isEmpty());
        EXPECT_EQ(error.message(),
                  QStringLiteral("Não foi possível conectar ao banco de dados (servidor "
                                 "127.0.0.1/%1, banco %2): o servidor não respondeu em 1 s.")
                      .arg(silent.Port())
                      .arg(silent.DatabasePath()));
    }
    EXPECT_GT(hookRuns, 0);
    EXPECT_FALSE(other.Connected());
    EXPECT_EQ(Connection::AbandonedConnects(), 1);

    other.SetConnectTimeoutSeconds(0);  // a real store, on a machine that may be busy
    other.SetDatabaseName(chain->Path("VELDRA"));
    other.Connect();
    EXPECT_NO_THROW(Statement(other, "select count(*) from produtos").Select());

    // Closing the port resets the abandoned attempt, which then cleans up after itself.
    silent.Close();
    for (int i = 0; i < 600 && Connection::AbandonedConnects() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Connection::AbandonedConnects(), 0);
}

TEST_F(ConnectionTest, TheConnectLimitIsReadFromDbconfigBesideTheLockLimit) {
    const QString ini = chain->HostFolder() + QStringLiteral("/dbconfig.ini");
    struct Case {
        const char* section;
        int seconds;
    } const cases[] = {
        {"", 10},
        {"[Quiravo]\r\nEsperaConexaoSegundos=3\r\n", 3},
        {"[quiravo]\r\nesperaconexaosegundos=0\r\n", 0},
        {"[Quiravo]\r\nEsperaConexaoSegundos=-4\r\n", 10},
        {"[Quiravo]\r\nEsperaConexaoSegundos=dez\r\n", 10},
        // A wait past the longest ends after the longest; nothing is computed from more.
        {"[Quiravo]\r\nEsperaConexaoSegundos=3600\r\n", 3600},
        {"[Quiravo]\r\nEsperaConexaoSegundos=3601\r\n", 3600},
        {"[Quiravo]\r\nEsperaConexaoSegundos=2147483646\r\n", 3600},
        {"[Quiravo]\r\nEsperaConexaoSegundos=99999999999\r\n", 3600},
    };
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    for (const Case& c : cases) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original + c.section);
        file.close();
        ProcessState state;
        state.ConnectTimeoutSeconds = 99;
        ASSERT_TRUE(ReadStoreConfig(chain->HostFolder(), state));
        EXPECT_EQ(state.ConnectTimeoutSeconds, c.seconds) << c.section;
    }
}

// Statements on an attachment the server ended: from outside (an administrator's delete
// from mon$attachments), or from inside the server once: the first row going into
// fim_na_gravacao ends its attachment once the insert ran, so that its commit fails and
// the client cannot know whether the commit was done. The server refuses the next call
// it gets on an ended attachment.
class LostAttachmentTest : public ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        if (HasFatalFailure()) return;
        const QString veldra = chain->Path("VELDRA");
        const QString file = veldra.mid(veldra.indexOf(':') + 1);  // as the server sees it
        const QString end =
            QStringLiteral(
                "execute statement ('delete from mon$attachments where mon$attachment_id = ' "
                "|| current_connection) on external '%1' with autonomous transaction;")
                .arg(file);
        chain->Sql("VELDRA", QStringLiteral(R"(
create table fim_na_gravacao (id integer);
create sequence fins_na_gravacao;
commit;
set term ^;
create trigger fim_na_gravacao_ai for fim_na_gravacao after insert as
begin
  if (gen_id(fins_na_gravacao, 1) = 1) then
    %1
end^
set term ;^)")
                                 .arg(end));
    }
    int Count(const QString& sql) {
        return Statement(connection, sql).Select()[0].value(0).toInt();
    }
};

// Whatever the statement, the attachment the server ended is dropped and the next one is
// fresh; what failed before anything of it could be committed ran once more on it.
TEST_F(LostAttachmentTest, AnEndedAttachmentIsReplacedAndWhatCannotHaveBeenCommittedRunsAgain) {
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* check;  // a count that must be 1 afterwards
    } const cases[] = {
        {"a read", [&] { Statement(connection, "select count(*) from produtos").Select(); },
         "select 1 from rdb$database"},
        {"the reads of a user action",
         [&] {
             const ActionReads reads(connection);
             Statement(connection, "select count(*) from produtos").Select();
             Statement(connection, "select count(*) from tabela").Select();
         },
         "select 1 from rdb$database"},
        // It fails as its transaction begins, before anything of it reached the server.
        {"a write",
         [&] {
             Statement(connection, "insert into n_compras (produto) values (1000001)").Execute();
         },
         "select count(*) from n_compras where produto = 1000001"},
    };
    int lost = Connection::LostAttachments();
    for (const Case& c : cases) {
        const qlonglong before = test::AttachmentId(connection);
        test::EndAttachment(chain->Path("VELDRA"), before);
        EXPECT_NO_THROW(c.run()) << c.what;
        EXPECT_EQ(Connection::LostAttachments(), ++lost) << c.what;
        EXPECT_TRUE(connection.Connected()) << c.what;
        EXPECT_NE(test::AttachmentId(connection), before) << c.what;
        EXPECT_EQ(Count(c.check), 1) << c.what;
    }
}

// The commit of a write was sent when the attachment ended: it may have been done, so the
// write is not repeated; the server's error is reported and the next statement attaches
// anew.
TEST_F(LostAttachmentTest, AWriteEndedWhileItCommitsIsNotRepeated) {
    const qlonglong before = test::AttachmentId(connection);
    const int lost = Connection::LostAttachments();
    try {
        Statement(connection, "insert into fim_na_gravacao (id) values (1)").Execute();
        FAIL() << "the commit of an ended attachment did not fail";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().contains("connection")) << error.what();
    }
    EXPECT_EQ(Connection::LostAttachments(), lost + 1);
    EXPECT_FALSE(connection.Connected());
    // The server ended the attachment before the commit was done: run once, the row is not
    // there (run again, it would be: the trigger ends only the first).
    EXPECT_EQ(Count("select count(*) from fim_na_gravacao"), 0);
    EXPECT_EQ(Count("select gen_id(fins_na_gravacao, 0) from rdb$database"), 1);
    EXPECT_NE(test::AttachmentId(connection), before);
}

// A trial's writes so far went with the ended attachment: its statement is not run again
// on a fresh one, where it would see none of them.
TEST_F(LostAttachmentTest, ATrialOnAnEndedAttachmentFails) {
    const qlonglong id = test::AttachmentId(connection);
    connection.BeginTrial();
    Statement(connection, "insert into n_compras (produto) values (1000001)").Execute();
    test::EndAttachment(chain->Path("VELDRA"), id);
    EXPECT_THROW(Statement(connection, "select count(*) from n_compras").Select(), DatabaseError);
    connection.EndTrial();
    EXPECT_EQ(Count("select count(*) from n_compras"), 0);
}

TEST(ConnectLimitTest, AConnectionHoldsItsLimitToTheLongestWait) {
    struct Case {
        int set;
        int held;
    } const cases[] = {{5, 5}, {0, 0}, {-1, 0}, {3600, 3600}, {2147483647, 3600}};
    for (const Case& c : cases) {
        Connection connection;
        connection.SetConnectTimeoutSeconds(c.set);
        EXPECT_EQ(connection.ConnectTimeoutSeconds(), c.held) << c.set;
    }
}

// With no limit of the program's own the client library gave up after its own wait: the
// message does not claim a number of seconds nobody set.
TEST(ConnectLimitTest, ATimedOutConnectNamesTheLimitThatRanOut) {
    struct Case {
        int seconds;
        const char* says;
    } const cases[] = {
        {7, "o servidor não respondeu em 7 s."},
        {0, "o servidor não respondeu no prazo do cliente Firebird."},
    };
    for (const Case& c : cases) {
        const ConnectError error(ConnectFailure::TimedOut, "erp:/dados/kwt.fdb",
                                 "connection rejected by remote interface", c.seconds);
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.says))) << error.what();
        EXPECT_FALSE(error.message().contains(" 0 s")) << error.what();
    }
}

// Two workstations write one row: the second waits for the first, then finds the row
// changed under its snapshot. Its statement runs again in a fresh transaction and its
// value is the one that stays.
TEST_F(ConnectionTest, AWriteThatLosesARaceForARowRunsAgainAndTheLastWriterWins) {
    Statement(connection, "insert into produtos (codigo, nome) values (1000777, 'ANTES')")
        .Execute();
    const int retriesBefore = Statement::UpdateConflictRetries();

    // The first workstation holds the row in an open transaction.
    QSqlDatabase first = QSqlDatabase::addDatabase("QIBASE", "first-writer");
    first.setDatabaseName(chain->Path("VELDRA"));
    first.setUserName(test::TestChain::User());
    first.setPassword(test::TestChain::Password());
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.transaction());
    QSqlQuery hold(first);
    ASSERT_TRUE(hold.exec("update produtos set nome = 'PRIMEIRO' where codigo = 1000777"));

    // The second one, on a thread (and a connection) of its own, waits for it.
    QString secondError;
    std::thread second([&] {
        try {
            Connection other;
            other.SetCredentials(test::TestChain::User(), test::TestChain::Password());
            other.SetDatabaseName(chain->Path("VELDRA"));
            other.Connect();
            Statement(other,
                      "update produtos set nome = 'SEGUNDO' where codigo = 1000777 "
                      "/* segundo-escritor */")
                .Execute();
        } catch (const std::exception& error) {
            secondError = ExceptionMessage(error);
        }
    });
    // Once the server runs the second writer's update, it waits on the row.
    for (bool waiting = false; !waiting;) {
        const Rows rows = Statement(connection,
                                    "select count(*) from mon$statements where mon$state = 1 "
                                    "and mon$sql_text containing 'segundo-escritor' "
                                    "and mon$sql_text not containing 'mon$statements'")
                              .Select();
        waiting = rows[0].value(0).toInt() == 1;
    }
    ASSERT_TRUE(first.commit());
    second.join();
    hold = QSqlQuery();
    first = QSqlDatabase();
    QSqlDatabase::removeDatabase("first-writer");

    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_GT(Statement::UpdateConflictRetries(), retriesBefore);
    const Rows rows =
        Statement(connection, "select nome from produtos where codigo = 1000777").Select();
    EXPECT_EQ(rows[0].value(0).toString().trimmed(), "SEGUNDO");
}

TEST(StatementTest, ParameterNamesSkipLiteralsAndRepeats) {
    EXPECT_EQ(Statement::ParameterNames(
                  "select ':nao' from x where a = :Codigo and b = :codigo or c = :Loja_2"),
              (QStringList{"Codigo", "Loja_2"}));
}

}  // namespace
}  // namespace quiravo
