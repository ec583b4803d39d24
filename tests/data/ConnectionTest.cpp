#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <cerrno>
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

// Status vectors as the client library gave them back (the local ones from the engine in
// this process, the others sent by a server, which turns the system's error into its own
// text), and a few a Windows server or a station would give.
TEST(ConnectFailureTest, TheStatusVectorTellsWhatHappened) {
    auto text = [](const char* value) { return reinterpret_cast<intptr_t>(value); };
    struct Case {
        const char* what;
        std::vector<intptr_t> vector;
        bool clientGaveUp;
        ConnectFailure kind;
    } const cases[] = {
        {"a closed port",
         {isc_arg_gds, isc_network_error, isc_arg_string, text("127.0.0.1"), isc_arg_gds,
          isc_net_connect_err, isc_arg_end},
         false,
         ConnectFailure::Refused},
        {"a name that does not resolve",
         {isc_arg_gds, isc_network_error, isc_arg_string, text("erp.invalid"), isc_arg_gds,
          isc_net_lookup_err, isc_arg_gds, isc_host_unknown, isc_arg_end},
         false,
         ConnectFailure::UnknownHost},
        {"a wrong password",
         {isc_arg_gds, isc_login, isc_arg_end},
         false,
         ConnectFailure::WrongLogin},
        {"turned away at once",
         {isc_arg_gds, isc_connect_reject, isc_arg_end},
         false,
         ConnectFailure::Rejected},
        {"the client's own wait ran out",
         {isc_arg_gds, isc_connect_reject, isc_arg_end},
         true,
         ConnectFailure::TimedOut},
        {"held by another engine",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("lock"), isc_arg_string,
          text("/dados/kwt.fdb"), isc_arg_gds, isc_already_opened, isc_arg_end},
         false,
         ConnectFailure::DatabaseInUse},
        {"opened exclusively",
         {isc_arg_gds, isc_lock_timeout, isc_arg_gds, isc_obj_in_use, isc_arg_string,
          text("/dados/kwt.fdb"), isc_arg_end},
         false,
         ConnectFailure::DatabaseInUse},
        {"shut down",
         {isc_arg_gds, isc_shutdown, isc_arg_string, text("/dados/kwt.fdb"), isc_arg_end},
         false,
         ConnectFailure::DatabaseShutDown},
        {"no such file here",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_string,
          text("/dados/kwt.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_unix, ENOENT, isc_arg_end},
         false,
         ConnectFailure::DatabaseMissing},
        {"no such folder here",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_string,
          text("/dados/kwt.fdb/x"), isc_arg_gds, isc_io_open_err, isc_arg_unix, ENOTDIR,
          isc_arg_end},
         false,
         ConnectFailure::DatabaseMissing},
        {"no such file on a Linux server",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_string,
          text("/dados/kwt.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_interpreted,
          text("No such file or directory"), isc_arg_end},
         false,
         ConnectFailure::DatabaseMissing},
        {"no such folder on a Windows station",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("CreateFile (open)"), isc_arg_string,
          text("d:\\kwt\\kwt.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_win32, 3, isc_arg_end},
         false,
         ConnectFailure::DatabaseMissing},
        {"no such file on a Windows server in Portuguese",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("CreateFile (open)"), isc_arg_string,
          text("d:\\kwt\\kwt.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_interpreted,
          text("O sistema não pode encontrar o arquivo especificado."), isc_arg_end},
         false,
         ConnectFailure::DatabaseMissing},
        {"a file this user may not open",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_string,
          text("/dados/kwt.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_unix, EACCES, isc_arg_end},
         false,
         ConnectFailure::Other},
        {"a file the server may not open",
         {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_string,
          text("/dados/kwt.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_interpreted,
          text("Permission denied"), isc_arg_end},
         false,
         ConnectFailure::Other},
        {"not a database",
         {isc_arg_gds, isc_bad_db_format, isc_arg_string, text("/dados/kwt.fdb"), isc_arg_end},
         false,
         ConnectFailure::Other},
    };
    for (const Case& c : cases) {
        const fb::ServerError error = fb::ServerError::FromStatusVector(c.vector.data());
        EXPECT_EQ(ClassifyConnectFailure(error, c.clientGaveUp), c.kind) << c.what;
        EXPECT_FALSE(error.message().isEmpty()) << c.what;
    }
}

// Each cause in Portuguese, for a store behind a server and for a file opened on this
// computer; the client's text only as the detail line.
TEST(ConnectFailureTest, EachCauseSaysWhatHappenedAndWhere) {
    struct Case {
        ConnectFailure kind;
        const char* path;
        const char* says;
    } const cases[] = {
        {ConnectFailure::Refused, "erp:/dados/kwt.fdb",
         "(servidor erp, banco erp:/dados/kwt.fdb): o servidor recusou a conexão (o Firebird não "
         "está no ar ou a porta está errada)."},
        {ConnectFailure::Rejected, "erp/3051:/dados/kwt.fdb",
         "(servidor erp/3051, banco erp/3051:/dados/kwt.fdb): o servidor recusou a conexão assim "
         "que foi contatado (o que atende nessa porta não aceitou o cliente Firebird)."},
        {ConnectFailure::UnknownHost, "erp:/dados/kwt.fdb",
         "(servidor erp, banco erp:/dados/kwt.fdb): o nome do servidor não foi encontrado."},
        {ConnectFailure::WrongLogin, "erp:/dados/kwt.fdb",
         "(servidor erp, banco erp:/dados/kwt.fdb): usuário ou senha não aceitos pelo servidor."},
        {ConnectFailure::DatabaseInUse, "d:\\kwt\\kwt.fdb",
         "(arquivo local d:\\kwt\\kwt.fdb): o banco de dados está em uso exclusivo por outro "
         "programa (um servidor Firebird ou outra estação que abriu o arquivo diretamente)."},
        {ConnectFailure::DatabaseShutDown, "erp:/dados/kwt.fdb",
         "(servidor erp, banco erp:/dados/kwt.fdb): o banco de dados está fechado para "
         "manutenção."},
        {ConnectFailure::DatabaseMissing, "erp:/dados/kwt.fdb",
         "(servidor erp, banco erp:/dados/kwt.fdb): o arquivo do banco de dados não foi "
         "encontrado no servidor."},
        {ConnectFailure::DatabaseMissing, "/dados/kwt.fdb",
         "(arquivo local /dados/kwt.fdb): o arquivo do banco de dados não existe neste "
         "computador."},
        {ConnectFailure::Other, "erp:/dados/kwt.fdb",
         "(servidor erp, banco erp:/dados/kwt.fdb): o servidor não abriu o banco de dados."},
        {ConnectFailure::Other, "/dados/kwt.fdb",
         "(arquivo local /dados/kwt.fdb): o arquivo do banco de dados não pôde ser aberto."},
    };
    const QString engine = QStringLiteral("Unable to complete network request to host \"erp\".");
    for (const Case& c : cases) {
        const ConnectError error(c.kind, QString::fromUtf8(c.path), engine, 10);
        EXPECT_EQ(error.message(), QStringLiteral("Não foi possível conectar ao banco de dados ") +
                                       QString::fromUtf8(c.says) + QStringLiteral("\rDetalhe: ") +
                                       engine);
    }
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

// Runs a Firebird tool with the credentials of the environment; its output when it fails.
QString RunTool(const QString& tool, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(tool, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
            .append(QStringLiteral(" (%1)").arg(tool));
    return QString();
}

// Connects that fail for each reason the client tells apart; the error names the store,
// the server or the local file and what happened, with the client's own text on the line
// below.
TEST_F(ConnectionTest, AFailedConnectSaysWhichStoreWhichServerAndWhatHappened) {
    ASSERT_TRUE(ReadStoreConfig(chain->HostFolder(), Process()));
    const QString veldra = chain->Path("VELDRA");
    const QString closed = QStringLiteral("127.0.0.1/%1").arg(test::ClosedPort());
    const QString support = chain->Path("SUPORTE");
    ASSERT_EQ(RunTool("gfix", {"-shut", "full", "-force", "0", support}), QString());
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
         "", "o servidor recusou a conexão (o Firebird não está no ar ou a porta está errada)"},
        {"servidor-que-nao-existe.invalid:/dados/kwt.fdb", test::TestChain::Password(),
         ConnectFailure::UnknownHost, "servidor-que-nao-existe.invalid", "",
         "o nome do servidor não foi encontrado"},
        {chain->Folder() + "/nao-existe.fdb", test::TestChain::Password(),
         ConnectFailure::DatabaseMissing, "", "",
         "o arquivo do banco de dados não existe neste computador"},
        {chain->Folder() + "/nao/existe.fdb", test::TestChain::Password(),
         ConnectFailure::DatabaseMissing, "", "",
         "o arquivo do banco de dados não existe neste computador"},
        {support, test::TestChain::Password(), ConnectFailure::DatabaseShutDown, "localhost",
         "SUPORTE", "o banco de dados está fechado para manutenção"},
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
            // What happened and where on the first line, the client's text only below it.
            const QString first = error.message().section(QLatin1Char('\r'), 0, 0);
            EXPECT_TRUE(first.endsWith(": " + c.says + ".")) << error.what();
            EXPECT_TRUE(first.contains(c.path)) << error.what();
            const QString opening = "Não foi possível conectar ao banco de dados " + c.store;
            EXPECT_TRUE(first.startsWith(opening.trimmed())) << error.what();
            EXPECT_FALSE(error.ServerText().isEmpty());
            EXPECT_EQ(error.message(), first + "\rDetalhe: " + error.ServerText());
            EXPECT_FALSE(error.message().contains("senha-errada"));
            EXPECT_FALSE(error.message().contains(test::TestChain::Password()));
        }
        EXPECT_FALSE(other.Connected());
        try {
            other.Current();
            ADD_FAILURE() << "a statement found an attachment to " << c.path.toStdString();
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.message(), "Não há conexão com o " + NameOfDatabase(c.path));
            EXPECT_TRUE(error.message().startsWith(
                ("Não há conexão com o banco de dados " + c.store).trimmed()));
        }
    }
    EXPECT_EQ(RunTool("gfix", {"-online", support}), QString());
    Process() = ProcessState();
}

// Something listens at the port and hangs up as soon as the client has connected: the
// client's answer comes at once, and it is not a wait that ran out.
TEST_F(ConnectionTest, AServerThatTurnsTheClientAwayAtOnceRefusedTheConnection) {
    test::SilentServer server;
    ASSERT_TRUE(server.Listening());
    Connection other;
    other.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    other.whileConnecting = [&] {
        if (server.WaitForClient(0)) server.DropClient();
    };
    other.SetDatabaseName(server.DatabasePath());
    try {
        other.Connect();
        FAIL() << "connected to a port that hangs up";
    } catch (const ConnectError& error) {
        EXPECT_EQ(error.Kind(), ConnectFailure::Rejected) << error.what();
        EXPECT_EQ(error.message(),
                  QStringLiteral("Não foi possível conectar ao banco de dados (servidor "
                                 "127.0.0.1/%1, banco %2): o servidor recusou a conexão assim "
                                 "que foi contatado (o que atende nessa porta não aceitou o "
                                 "cliente Firebird).\rDetalhe: %3")
                      .arg(server.Port())
                      .arg(server.DatabasePath(), error.ServerText()));
    }
    EXPECT_FALSE(other.Connected());
}

// A file another program opened directly (embedded, as a station without a server does)
// is in use for everyone else until that program closes it.
TEST_F(ConnectionTest, AFileAnotherProgramHoldsIsInUse) {
    const QString file = chain->Folder() + "/em-uso.fdb";
    ASSERT_EQ(RunTool("isql-fb", {"-q"}, "create database '" + file.toUtf8() + "';\n"), QString());
    QProcess holder;
    holder.start("isql-fb", {"-q", file});
    holder.write("select 'aberto' from rdb$database;\n");
    QByteArray said;
    while (!said.contains("aberto") && holder.waitForReadyRead(60000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("aberto")) << said.toStdString();

    Connection other;
    other.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    other.SetDatabaseName(file);
    try {
        other.Connect();
        ADD_FAILURE() << "opened a file another program holds";
    } catch (const ConnectError& error) {
        EXPECT_EQ(error.Kind(), ConnectFailure::DatabaseInUse) << error.what();
        EXPECT_TRUE(error.Server().isEmpty());
        EXPECT_TRUE(error.message().startsWith(
            "Não foi possível conectar ao banco de dados (arquivo local " + file +
            "): o banco de dados está em uso exclusivo por outro programa"))
            << error.what();
    }
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_NO_THROW(other.Connect());  // closed by the other program, it opens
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
create function fim_sempre returns integer as
begin
  %1
  return 1;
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
        EXPECT_TRUE(error.message().startsWith(
            "A conexão com o banco de dados (servidor localhost, banco " + chain->Path("VELDRA") +
            ") foi encerrada enquanto a gravação era confirmada: ela pode ter sido feita ou "
            "não.\rDetalhe: "))
            << error.what();
        EXPECT_TRUE(error.message().section('\r', 1).contains("connection")) << error.what();
    }
    EXPECT_EQ(Connection::LostAttachments(), lost + 1);
    EXPECT_FALSE(connection.Connected());
    // The server ended the attachment before the commit was done: run once, the row is not
    // there (run again, it would be: the trigger ends only the first).
    EXPECT_EQ(Count("select count(*) from fim_na_gravacao"), 0);
    EXPECT_EQ(Count("select gen_id(fins_na_gravacao, 0) from rdb$database"), 1);
    EXPECT_NE(test::AttachmentId(connection), before);
}

// A read whose attachment ends every time it runs is reported after the one run on a fresh
// attachment.
TEST_F(LostAttachmentTest, AnAttachmentThatEndsAgainAfterTheReconnectIsReported) {
    const int lost = Connection::LostAttachments();
    try {
        Statement(connection, "select fim_sempre() from rdb$database").Select();
        FAIL() << "a read on an attachment that always ends went through";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().startsWith(
            "A conexão com o banco de dados (servidor localhost, banco " + chain->Path("VELDRA") +
            ") foi encerrada de novo, logo depois de reconectar.\rDetalhe: "))
            << error.what();
    }
    EXPECT_EQ(Connection::LostAttachments(), lost + 2);
    EXPECT_EQ(Count("select 1 from rdb$database"), 1);
}

// A trial's writes so far went with the ended attachment: its statement is not run again
// on a fresh one, where it would see none of them.
TEST_F(LostAttachmentTest, ATrialOnAnEndedAttachmentFails) {
    const qlonglong id = test::AttachmentId(connection);
    connection.BeginTrial();
    Statement(connection, "insert into n_compras (produto) values (1000001)").Execute();
    test::EndAttachment(chain->Path("VELDRA"), id);
    try {
        Statement(connection, "select count(*) from n_compras").Select();
        ADD_FAILURE() << "a trial went on on a fresh attachment";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().startsWith(
            "A conexão com o banco de dados (servidor localhost, banco " + chain->Path("VELDRA") +
            ") foi encerrada durante a simulação: o que ela gravou até aqui foi desfeito.\r"))
            << error.what();
    }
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
