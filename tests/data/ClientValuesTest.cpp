// The values the data layer reads and binds through Firebird's client API are the ones the
// rest of the program has always received: the Qt Firebird driver, run on the same server
// beside it, is the reference.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/AppError.h"
#include "data/ActionReads.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// Opens the same database twice, through the data layer's Connection and through Qt's driver, so
// that one query can run on both routes and the rows be compared cell by cell.
class ClientValuesTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("VELDRA"));
        connection.Connect();
        // Qt keeps connections in a process-wide registry by name, so TearDown has to remove this
        // one before the next test adds it again.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "reference");
        db.setDatabaseName(chain->Path("VELDRA"));
        db.setUserName(test::TestChain::User());
        db.setPassword(test::TestChain::Password());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    void TearDown() override {
        // The false argument keeps Qt from opening the connection on lookup. The temporary handle
        // is gone at the end of the statement, as removeDatabase needs: no handle may still be in
        // use then.
        QSqlDatabase::database("reference", false).close();
        QSqlDatabase::removeDatabase("reference");
        ChainTest::TearDown();
    }

    // The one row of `sql` through the reference driver.
    static QSqlRecord Reference(const QString& sql,
                                const std::vector<std::pair<QString, QVariant>>& binds = {}) {
        QSqlQuery query(QSqlDatabase::database("reference", false));
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in
        // functions returning void.
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        // Qt's placeholder names include the colon, while Statement::Bind takes the bare name; the
        // cases can therefore serve both routes.
        for (const auto& [name, value] : binds) query.bindValue(':' + name, value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_TRUE(query.next());
        QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) record.setValue(i, query.value(i));
        return record;
    }

    Rows Ours(const QString& sql, const std::vector<std::pair<QString, QVariant>>& binds = {}) {
        Statement statement(connection, sql);
        for (const auto& [name, value] : binds) statement.Bind(name, value);
        return statement.Select();
    }

    static void ExpectSame(const QSqlRecord& ours, const QSqlRecord& reference,
                           const QString& what) {
        // Stops here on a mismatch, since the loop uses one index for both records.
        ASSERT_EQ(ours.count(), reference.count()) << what.toStdString();
        for (int i = 0; i < ours.count(); ++i) {
            const QVariant a = ours.value(i);
            const QVariant b = reference.value(i);
            const std::string where = (what + " / " + reference.fieldName(i)).toStdString();
            EXPECT_EQ(ours.fieldName(i), reference.fieldName(i)) << where;
            // Checked apart from the value, because a null QString and an empty one compare equal.
            EXPECT_EQ(a.isNull(), b.isNull()) << where;
            // QVariant converts between numeric types when comparing, so an int 7 equals a 64-bit
            // 7; only the type check notices that a column changed its type.
            EXPECT_EQ(a.typeId(), b.typeId())
                << where << ": " << a.typeName() << " against " << b.typeName();
            EXPECT_EQ(a, b) << where << ": " << a.toString().toStdString() << " against "
                            << b.toString().toStdString();
        }
    }

    Connection connection;
};

TEST_F(ClientValuesTest, ColumnsOfEveryKindReadAsTheQtDriverReadsThem) {
    // Takes in what tends to differ between drivers: exact numbers with several scales, which
    // Firebird stores as scaled integers of different widths; nulls of several types, which must
    // keep their type; an empty text beside a null one; a char(3) that the server pads with
    // blanks; and a timestamp with milliseconds.
    const QString sql = QStringLiteral(
        "select cast(12.34 as numeric(15,2)) as preco, cast(-0.05 as numeric(15,2)) as negativo,"
        " cast(1234567890123.99 as numeric(18,2)) as grande, cast(0.125 as numeric(9,3)) as fino,"
        " cast(null as numeric(15,2)) as sem_preco, cast(7 as integer) as inteiro,"
        " cast(null as integer) as sem_inteiro, cast(3 as smallint) as pequeno,"
        " cast(9000000000 as bigint) as enorme, 1.5e0 as duplo, cast(null as double precision)"
        " as sem_duplo, 'Crédito ÇÃ' as texto, cast('S' as char(3)) as fixo,"
        " cast('ab' as varchar(10)) as variavel, cast(null as varchar(5)) as sem_texto,"
        " cast('' as varchar(5)) as vazio, cast('2026-12-22' as date) as dia,"
        " cast('2026-12-22 21:57:03.250' as timestamp) as momento,"
        " cast('08:15:00' as time) as hora, cast(null as date) as sem_dia,"
        " (select count(*) from rdb$database) as contagem, true as verdade"
        " from rdb$database");
    const Rows ours = Ours(sql);
    ASSERT_EQ(ours.size(), 1);
    ExpectSame(ours[0], Reference(sql), "colunas");
}

// A row finds its columns by name as QSqlRecord does: without case, the first of two
// equal names, nothing for a name it does not have.
TEST_F(ClientValuesTest, ARowFindsItsColumnsByNameAsQSqlRecordDoes) {
    // Unquoted names are folded to upper case by the server, so the first and third columns are
    // both PRECO and the lookup must answer 1, not 3. The quoted name keeps its case and its ç.
    // VELDRA10 and the absent VELDRA100 extend veldra1, so matching on a prefix would give the
    // wrong column.
    const Rows rows = Ours(
        "select 1 as preco, 2 as \"Preço\", 3 as PRECO, 4 as veldra1, 5 as VELDRA10, "
        "6 as codigo_referencia from rdb$database");
    ASSERT_EQ(rows.size(), 1);
    const Record& row = rows[0];
    // The same row seen as its base type: QSqlRecord's lookups are not virtual, so these calls run
    // Qt's own search and give the expected answer.
    const QSqlRecord& plain = row;
    for (const char* name : {"preco", "PRECO", "Preco", "Preço", "PREÇO", "veldra1", "Veldra10",
                             "VELDRA100", "codigo_referencia", "CODIGO_REFERENCIA", "", "x"}) {
        EXPECT_EQ(row.indexOf(name), plain.indexOf(name)) << name;
        EXPECT_EQ(row.value(name), plain.value(name)) << name;
        EXPECT_EQ(row.contains(name), plain.contains(name)) << name;
    }
}

// Each value goes through a parameter the server describes as the column it is compared
// with, and comes back as that column.
TEST_F(ClientValuesTest, BoundValuesReachTheServerAsTheQtDriverSendsThem) {
    // The casts give each parameter a declared type, so a value of another type, such as the text
    // 17 for an integer, has to be converted on the way.
    const QString sql = QStringLiteral(
        "select cast(:preco as numeric(15,2)) as preco, cast(:inteiro as integer) as inteiro,"
        " cast(:texto as varchar(40)) as texto, cast(:dia as date) as dia,"
        " cast(:momento as timestamp) as momento, cast(:duplo as double precision) as duplo"
        " from rdb$database");
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QVariant>> binds;
    };
    // The expected results are not written down; both routes only have to agree. An empty text and
    // a null one are in separate cases, and the last case leaves duplo unbound, so a parameter
    // without a value must also come out alike.
    const std::vector<Case> cases = {
        {"exatos",
         {{"preco", 12.34},
          {"inteiro", 42},
          {"texto", QStringLiteral("GUIDÃO 'ALUMÍNIO'")},
          {"dia", QDate(2026, 12, 22)},
          {"momento", QDateTime(QDate(2026, 12, 22), QTime(21, 57, 3, 250))},
          {"duplo", 0.1}}},
        {"meios centavos e números como texto",
         {{"preco", 2.675},
          {"inteiro", QStringLiteral("17")},
          {"texto", 1.5},
          {"dia", QStringLiteral("2026-02-28")},
          {"momento", QDate(2026, 1, 2)},
          {"duplo", QStringLiteral("3.25")}}},
        {"negativos e arredondamentos",
         {{"preco", -0.005},
          {"inteiro", qlonglong(-7)},
          {"texto", QString("")},
          {"dia", QDate(1999, 1, 1)},
          {"momento", QDateTime(QDate(2000, 2, 29), QTime(0, 0))},
          {"duplo", -1e-9}}},
        {"nulos",
         {{"preco", QVariant()},
          {"inteiro", QVariant(QMetaType::fromType<int>())},
          {"texto", QString()},
          {"dia", QDate()},
          {"momento", QDateTime()}}},
    };
    for (const Case& c : cases) {
        const Rows ours = Ours(sql, c.binds);
        ASSERT_EQ(ours.size(), 1);
        ExpectSame(ours[0], Reference(sql, c.binds), c.what);
    }
}

TEST_F(ClientValuesTest, AValueBeyondItsParameterIsRefusedAndNothingIsWritten) {
    struct Case {
        QString column;
        QVariant value;
        // Messages that name :valor come from the data layer, which refuses the value itself;
        // "arithmetic exception" is the server's own wording. So 121 or 200 characters get as far
        // as the server, while 500 do not.
        const char* message;  // how the refusal begins
    };
    for (const Case& c : std::vector<Case>{
             {"quant1", qlonglong(1) << 40, "Parâmetro :valor fora do intervalo do campo"},
             {"quant1", QStringLiteral("doze"), "Parâmetro :valor não é um número: \"doze\""},
             {"nome", QString(121, QChar(u'A')), "arithmetic exception"},
             {"nome", QString(200, QChar(u'Ç')), "arithmetic exception"},
             {"nome", QString(500, QChar(u'Ç')), "Parâmetro :valor longo demais"}}) {
        try {
            // Each attempt uses the same codigo, so one query after the loop is enough to show
            // that none of them left a row.
            Statement(connection,
                      "insert into produtos (codigo, " + c.column + ") values (1000901, :valor)")
                .Bind("valor", c.value)
                .Execute();
            ADD_FAILURE() << c.column.toStdString() << " took " << c.value.toString().toStdString();
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.message))) << error.what();
        }
    }
    EXPECT_TRUE(Statement(connection, "select codigo from produtos where codigo = 1000901")
                    .Select()
                    .empty());
}

// A select is prepared once per attachment: later runs, in later transactions, reuse it.
TEST_F(ClientValuesTest, SelectsArePreparedOncePerAttachmentAndWritesOncePerAction) {
    const QString read = QStringLiteral("select count(*) from produtos where codigo > :c");
    for (int i = 0; i < 3; ++i) {
        // Lives for one pass of the loop, so each run of the select belongs to an action of its
        // own.
        const ActionReads action(connection);
        Statement(connection, read).Bind("c", i).Select();
    }
    Statement(connection, read).Bind("c", 9).Select();
    // Taken after the select has run both inside and outside an action, so its prepared statement
    // is already counted and any later growth means a second prepare.
    const int kept = connection.PreparedStatements();
    for (int i = 0; i < 3; ++i) Statement(connection, read).Bind("c", i).Select();
    EXPECT_EQ(connection.PreparedStatements(), kept);
    // Assigns nome to itself, so running it repeatedly leaves the data as it was.
    const QString write = QStringLiteral("update produtos set nome = nome where codigo = :c");
    Statement(connection, write).Bind("c", 0).Execute();
    // Outside an action a write is released after its run, so the count is back at the baseline.
    EXPECT_EQ(connection.PreparedStatements(), kept);
    // Within a user action a write is prepared once for all its runs, and freed at the end.
    {
        const ActionReads action(connection);
        for (int i = 0; i < 3; ++i) Statement(connection, write).Bind("c", i).Execute();
        // Exactly one more than the baseline: three runs share one prepared write, which is let go
        // when action ends with the block.
        EXPECT_EQ(connection.PreparedStatements(), kept + 1);
    }
    EXPECT_EQ(connection.PreparedStatements(), kept);
    // The prepared select is the same statement on the server: one prepare for all runs.
    const Rows prepared = Ours(
        "select count(*) from mon$statements s join mon$attachments a "
        "on a.mon$attachment_id = s.mon$attachment_id "
        "where a.mon$attachment_id = current_connection "
        "and s.mon$sql_text starting with 'select count(*) from produtos where codigo >'");
    // Only this attachment's statements are counted. The monitoring query does not count itself,
    // because its own text goes on with mon$statements where the pattern has produtos.
    EXPECT_EQ(prepared[0].value(0).toInt(), 1);
}

}  // namespace
}  // namespace quiravo
