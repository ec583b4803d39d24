// Two family saves through `quiravo price`, compared statement by statement with a
// recorded expectation (tests/expected/save-statements.json): the same statements, in
// the same order, with the same values. Columns the clock fills are masked.
//
// To record the expectation again after an intended change of what a save writes:
//   QUIRAVO_RECORD_EXPECTATIONS=1 build/tests/quiravo_tests --gtest_filter='SaveStatements*'
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/ShowCommand.h"
#include "data/ProcessState.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// The VELDRA family: a reference product with one row in every group, those with quantities
// in the promotion table (the window enables the quantity cells of a group whose row is).
const char* const kVeldraFamily = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, caldrea1, caldrea2,
  caldrea3, caldrea4, custo_saida, despesa, cat, quant1, obs, site)
values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'PECAS', 50, 'M', 'MOTOPECA', '60', '04',
  100, 104, 108, 112, 116, 120, 110, 111, 112, 113, 50, 12, 60, 3, 'velha', 'S');
insert into produtos (codigo, codigo_referencia, nome, cat) values (5000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into produtos (codigo, codigo_referencia, nome, cat) values (6000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into produtos (codigo, codigo_referencia, nome, cat) values (7000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into produtos (codigo, codigo_referencia, nome, cat, veldra1) values (8000101, 1000101, 'RETROVISOR ESQUERDO', 60, 77);
insert into produtos (codigo, codigo_referencia, nome, cat) values (9000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into tabela (codigo, promocao) values (9000555, '90000');
insert into tabela (codigo, promocao) values (5000101, '50000');
insert into tabela (codigo, promocao) values (6000101, '60000');
insert into tabela (codigo, promocao) values (7000101, '70000');
insert into tabela (codigo, promocao) values (8000101, '80000');
)";

// The CICLOVIX family: a tyre (special goods) at a bicycle store, without an 80000 row,
// with minimum prices it respects; its 50000 row in the promotion table.
const char* const kCiclovixFamily = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat, quant1)
values (1000202, 1000202, 'PNEU ARO 26 CRAVO', 'PNEUS', 60, 'B', 'RODAFORTE', '00', '01',
  80, 82, 84, 86, 88, 90, 40, 100, 2);
insert into produtos (codigo, codigo_referencia, nome, cat) values (5000202, 1000202, 'PNEU ARO 26 CRAVO', 100);
insert into produtos (codigo, codigo_referencia, nome, cat) values (6000202, 1000202, 'PNEU ARO 26 CRAVO', 100);
insert into produtos (codigo, codigo_referencia, nome, cat) values (7000202, 1000202, 'PNEU ARO 26 CRAVO', 100);
insert into produtos (codigo, codigo_referencia, nome, cat) values (9000202, 1000202, 'PNEU ARO 26 CRAVO', 100);
insert into produtos_preco_minimo (produto, valor, valor2) values (1000202, 20, 10);
insert into tabela (codigo, promocao) values (5000202, '50000');
)";

struct SaveCase {
    // Also the key of this save in the expectation file. The test compares the key lists of both
    // sides, so a renamed case fails until the expectation is recorded again.
    const char* name;
    const char* store;
    int code;
    double cash;
    // Field name and text as typed, in the order given; numbers are written with a decimal comma,
    // as in "35,5".
    QList<std::pair<QString, QString>> fields;
};

// The statements of one save as the command prints them, without the clock's columns.
QJsonArray Comparable(const QJsonArray& statements) {
    // Both sides of a comparison must be masked the same way: the recorded file is written from
    // this function's result, and the dry run and the real save both pass through it.
    QJsonArray out;
    for (const QJsonValue& value : statements) {
        QJsonObject statement = value.toObject();
        QJsonObject values = statement["values"].toObject();
        // A column is masked only where the statement has it. A statement that gains or loses one
        // of these columns therefore still differs from the expectation; only the value is
        // ignored.
        for (const char* clock : {"Data", "Hora", "Dt_Entrada"})
            if (values.contains(QLatin1String(clock)))
                values[QLatin1String(clock)] = QStringLiteral("<relógio>");
        // toObject() returned copies, so the masked values have to be put back into the statement
        // before it is appended.
        statement["values"] = values;
        out.append(statement);
    }
    return out;
}

// Built on the first call and kept until the program ends, so the references the tests hold stay
// valid. The tests of the refused save and of the database error take Cases()[0] and rely on it
// being the VELDRA family; add new cases behind it.
const std::vector<SaveCase>& Cases() {
    static const std::vector<SaveCase> cases = {
        {"veldra-1000101",
         "VELDRA",
         1000101,
         100,
         {{"eQde501", "2"},
          {"eQde502", "4"},
          {"eQde503", "6"},
          {"eQde60", "3"},
          {"eQde701", "1"},
          {"eQde702", "2"},
          {"eQde703", "3"},
          {"eQde704", "4"},
          {"eQde80", "5"},
          {"eNF", "40"},
          {"eFrete", "2"}}},
        {"ciclovix-1000202",
         "CICLOVIX",
         1000202,
         87.3,
         {{"eQde501", "1"},
          {"eQde503", "2"},
          {"eNF", "35,5"},
          {"ePedido", "36"},
          {"eIPI_Entrada", "5"}}},
    };
    return cases;
}

// Runs the chain set-up of ChainTest, then adds the two families and the rights that the saves
// need. Options() turns a SaveCase into the command's options for this chain.
class SaveStatementsTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // inserts would go on with a chain that may not be usable.
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kVeldraFamily);
        chain->Sql("CICLOVIX", kCiclovixFamily);
        // The first element spells out std::pair because the list's type is deduced from it; the
        // braced ones convert to it. Each round fills %1 with the id, then %2 and %3 with the key
        // and the user, the same user that Options() logs in with.
        for (const auto& [key, id] : {std::pair{"PERMISSAO_CALCULO", 1},
                                      {"PERMISSAO_CALCULO_50000", 2},
                                      {"PERMISSAO_CALCULO_NEGATIVO", 3}})
            chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (%1, '%2', '%3');")
                                      .arg(id)
                                      .arg(QString::fromLatin1(key), test::TestChain::User()));
    }
    PriceOptions Options(const SaveCase& c, bool dryRun = false) const {
        PriceOptions options;
        options.show.hostDir = chain->HostFolder();
        options.show.store = c.store;
        options.show.code = c.code;
        options.show.userName = test::TestChain::User();
        options.show.password = test::TestChain::Password();
        options.cash = c.cash;
        options.fields = c.fields;
        options.dryRun = dryRun;
        return options;
    }
};

// Runs every case first and collects its masked statements under the case's name, then either
// records the whole object or compares it with the recorded one. A case whose command fails ends
// the test before anything is recorded.
TEST_F(SaveStatementsTest, TwoFamilySavesWriteTheRecordedStatements) {
    QJsonObject actual;
    for (const SaveCase& c : Cases()) {
        const ShowResult result = RunPrice(Options(c));
        ASSERT_EQ(result.exitCode, 0)
            << c.name << ": " << result.error.toStdString() << result.output.toStdString();
        const QJsonObject out = QJsonDocument::fromJson(result.output).object();
        actual.insert(QLatin1String(c.name), Comparable(out["statements"].toArray()));
    }

    const QString path = QStringLiteral(QUIRAVO_SOURCE_DIR "/tests/expected/save-statements.json");
    // Only the variable's presence counts, not its value: setting it to 0 records as well.
    if (qEnvironmentVariableIsSet("QUIRAVO_RECORD_EXPECTATIONS")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(actual).toJson(QJsonDocument::Indented));
        // Leaves the test here, so a recording run is reported as skipped rather than passed and
        // compares nothing.
        GTEST_SKIP() << "recorded " << path.toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    // Stops on a case that only one side has, so the loop below finds each name in both objects.
    // QJsonObject returns its keys sorted, which makes the order of Cases() irrelevant here.
    ASSERT_EQ(expected.keys(), actual.keys());
    for (const QString& name : expected.keys()) {
        const QJsonArray want = expected[name].toArray();
        const QJsonArray got = actual[name].toArray();
        // A different count does not stop the test: the statements both sides have are still
        // compared, and the first index that differs shows where one was added or dropped.
        EXPECT_EQ(want.size(), got.size()) << name.toStdString();
        for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
            EXPECT_EQ(QJsonDocument(want[i].toObject()).toJson().toStdString(),
                      QJsonDocument(got[i].toObject()).toJson().toStdString())
                << name.toStdString() << ", statement " << i;
    }
}

// For each case the dry run comes before the real save, because both must start from the same
// data: the save changes the rows from which the dry run would work out its plan.
TEST_F(SaveStatementsTest, ADryRunWritesNothingAndListsWhatTheSaveThenWrites) {
    for (const SaveCase& c : Cases()) {
        const QString before = chain->Fingerprint();
        const ShowResult dry = RunPrice(Options(c, true));
        ASSERT_EQ(dry.exitCode, 0)
            << c.name << ": " << dry.error.toStdString() << dry.output.toStdString();
        EXPECT_TRUE(before == chain->Fingerprint()) << c.name << ": the dry run wrote";
        const ShowResult real = RunPrice(Options(c));
        ASSERT_EQ(real.exitCode, 0) << c.name << ": " << real.error.toStdString();
        // Also shows that the fingerprint reacts to a save at all; without that, the equality
        // after the dry run would prove nothing.
        EXPECT_FALSE(before == chain->Fingerprint()) << c.name << ": the save wrote nothing";
        const QJsonArray planned =
            Comparable(QJsonDocument::fromJson(dry.output).object()["statements"].toArray());
        const QJsonArray typedAndSaved =
            Comparable(QJsonDocument::fromJson(real.output).object()["statements"].toArray());
        EXPECT_FALSE(planned.isEmpty()) << c.name;
        // Leaving a group's last quantity cell writes its quantities at once, before the
        // save; the dry run lists the save alone.
        const qsizetype typed = typedAndSaved.size() - planned.size();
        // Below zero, the real run listed fewer statements than the plan, and the split by
        // position that follows would mean nothing.
        ASSERT_GE(typed, 0) << c.name;
        QJsonArray written;
        for (qsizetype i = 0; i < typedAndSaved.size(); ++i) {
            const QString sql = typedAndSaved[i].toObject()["sql"].toString();
            if (i >= typed) {
                written.append(typedAndSaved[i]);
                continue;
            }
            // Only these two forms may come before the save. Any other statement there is one that
            // the dry run failed to announce.
            EXPECT_TRUE(sql.contains("produtos_atualiza_quant") ||
                        sql.startsWith("update produtos set quant1"))
                << c.name << ": " << sql.toStdString();
        }
        EXPECT_EQ(QJsonDocument(planned).toJson().toStdString(),
                  QJsonDocument(written).toJson().toStdString())
            << c.name;
    }
    // A refused save: the message, exit status 1, no statements, nothing written.
    chain->Sql(
        "VELDRA",
        "insert into produtos_preco_minimo (produto, valor, valor2) values (1000101, 150, 0);");
    // Taken after the insert above, which would otherwise count as a change. That row gives
    // product 1000101 a valor of 150, while the case passes 100 as cash.
    const QString before = chain->Fingerprint();
    // Asked for as a dry run, so this covers the refusal in that mode: the exit status and the
    // message must already tell the user that the save would not go through.
    const ShowResult refused = RunPrice(Options(Cases()[0], true));
    EXPECT_EQ(refused.exitCode, 1);
    const QJsonObject out = QJsonDocument::fromJson(refused.output).object();
    EXPECT_TRUE(out["statements"].toArray().isEmpty())
        << QJsonDocument(out["statements"].toArray()).toJson().toStdString();
    // Has to stop the test when the list is empty, since last() below needs at least one element.
    ASSERT_FALSE(out["messages"].toArray().isEmpty());
    EXPECT_TRUE(
        out["messages"].toArray().last().toString().startsWith("O preço 1 da tabela NORMAL"));
    EXPECT_TRUE(before == chain->Fingerprint());
}

TEST_F(SaveStatementsTest, ADatabaseErrorNamesTheStatementInWhatTheCommandPrints) {
    // The trigger raises its exception only when veldra1 of row 6000101 changes, so updates of
    // other rows, or of that row's other columns, still pass. "is distinct from" also counts a
    // change from null to a price, which "<>" would not. With the terminator set to ^, the
    // semicolons inside the body do not end the statement.
    chain->Sql("VELDRA", R"(
create exception bloqueado 'linha bloqueada pela auditoria';
set term ^ ;
create trigger produtos_bloqueio for produtos before update as
begin
  if (new.codigo = 6000101 and new.veldra1 is distinct from old.veldra1) then exception bloqueado;
end^
set term ; ^)");
    // A real save, not a dry run: the trigger fires only when the update reaches the database.
    const ShowResult result = RunPrice(Options(Cases()[0]));
    EXPECT_EQ(result.exitCode, 3);  // a statement failed
    const QJsonArray messages =
        QJsonDocument::fromJson(result.output).object()["messages"].toArray();
    ASSERT_FALSE(messages.isEmpty()) << result.output.toStdString();
    // The message must carry both halves: the table and code being written, then, checked below,
    // the database's own text.
    EXPECT_TRUE(messages.last().toString().startsWith("gravando Produtos 6000101: "))
        << messages.last().toString().toStdString();
    EXPECT_TRUE(messages.last().toString().contains("linha bloqueada pela auditoria"));
}

}  // namespace
}  // namespace quiravo
