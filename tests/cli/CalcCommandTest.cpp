/*
 * Runs the calc command in-process: JSON text goes into RunCalc, and the tests look at the sheet
 * it writes as JSON or at the error and exit code of a refusal. Successful runs mostly go through
 * Calc, which also requires exit code 0, while refusals call RunCalc directly and expect 2. Cells
 * are compared by their displayed text, with a decimal comma, and by number where exactness
 * matters. The tests share no state, so they can run in any order. Expected prices and messages
 * are literals, so a change in calculation, rounding or wording shows up here.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CalcCommand.h"

namespace quiravo {
namespace {

// A failed exit code is recorded without stopping, because ASSERT cannot be used in a function
// that returns a value. Output that does not parse becomes an empty object, so failures in the
// caller right after one reported here are usually its consequence.
QJsonObject Calc(const QByteArray& input) {
    const CalcResult result = RunCalc(input);
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    return QJsonDocument::fromJson(result.output).object();
}

// Scenario files: an input and the texts the sheet must show afterwards.
TEST(CalcCommandTest, ScenarioFiles) {
    const QDir cases(QStringLiteral(QUIRAVO_SOURCE_DIR "/tests/cases"));
    const QStringList files = cases.entryList({"*.json"});
    // Without this check an empty folder would let the loop pass with nothing compared.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(cases.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QJsonObject scenario = QJsonDocument::fromJson(file.readAll()).object();
        // The input is written out again by Qt before it reaches RunCalc, so the number spelling
        // of the scenario file is not what gets tested. Malformed spellings belong in the refusal
        // table further down.
        const QJsonObject out = Calc(QJsonDocument(scenario["input"].toObject()).toJson());
        const QJsonObject fields = out["fields"].toObject();
        const QJsonObject expect = scenario["expect"].toObject();
        // Only the cells named in "expect" are compared. A misspelt cell name reads as an empty
        // text and so fails against any non-empty expectation.
        for (const QString& field : expect.keys())
            EXPECT_EQ(fields[field].toObject()["text"].toString(), expect[field].toString())
                << name.toStdString() << " " << field.toStdString();
        EXPECT_TRUE(out["messages"].toArray().isEmpty()) << name.toStdString();
    }
}

TEST(CalcCommandTest, ReportsEveryCellWithItsState) {
    const QJsonObject out = Calc(R"({"store": "MOVILTA", "code": 1000101,
        "fields": {"eNF": 50, "VlCalculado1": 100}})");
    const QJsonObject fields = out["fields"].toObject();
    // A lower bound, so that adding cells to the sheet does not break the test.
    EXPECT_GE(fields.size(), 60);
    const QJsonObject icms = fields["eICMS_Saida"].toObject();
    EXPECT_EQ(icms["text"].toString(), "9,00");
    EXPECT_EQ(icms["value"].toDouble(), 9.0);
    EXPECT_FALSE(icms["locked"].toBool());  // MOVILTA leaves its output ICMS editable
    EXPECT_TRUE(fields["eCusto"].toObject()["locked"].toBool());
    EXPECT_FALSE(fields["eDolarEntrada"].toObject()["enabled"].toBool());
    // Keys left out take the cleared sheet's values.
    EXPECT_EQ(fields["VlCalculado2"].toObject()["text"].toString(), "0,01");
}

// The points are unsorted and hold 10 twice, so the input need not be tidy. With "preco_padrao"
// false the prices are not moved onto the points: 20,62 is none of 10, 20 or 30.
TEST(CalcCommandTest, TheLadderRunsAsLeavingTheCashPriceDoes) {
    const QJsonObject out = Calc(R"({"store": "CICLOVIX", "code": 1234567,
        "product": {"name": "RETROVISOR"},
        "fields": {"eNF": 10, "ePedido": 10, "VlCalculado1": 20},
        "ladder": {"points": [30, 10, 20, 10], "preco_padrao": false}})");
    const QJsonObject fields = out["fields"].toObject();
    // Names and prices are paired by index, so both arrays must keep the same order and length.
    const char* const names[] = {"VlCalculado2", "VlCalculado3", "VlCalculado4", "VlBalcao5",
                                 "VlBalcao6"};
    const char* const prices[] = {"20,62", "21,71", "21,71", "22,60", "25,54"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fields[names[i]].toObject()["text"].toString(), prices[i]) << names[i];
    EXPECT_NE(fields["eCusto"].toObject()["text"].toString(), "0,00");  // then the engine ran

    // Points given, "Preço Padrão" checked, the bicycle flag overridden.
    const QJsonObject snapped = Calc(R"({"store": "CICLOVIX", "code": 1234567,
        "fields": {"VlCalculado1": 14},
        "ladder": {"points": [10, 20, 30, 20], "preco_padrao": true, "bicycle_store": false}})");
    // 14 lies 4 from the point 10 and 6 from the point 20, so the cash price snaps to 10,00. The
    // next cell then shows the following point, 20,00.
    EXPECT_EQ(snapped["fields"].toObject()["VlCalculado1"].toObject()["text"].toString(), "10,00");
    EXPECT_EQ(snapped["fields"].toObject()["VlCalculado2"].toObject()["text"].toString(), "20,00");
    // Types are not converted: a text in place of the list of points, or 1 in place of a boolean,
    // is refused.
    EXPECT_EQ(RunCalc(R"({"ladder": {"points": "10"}})").exitCode, 2);
    EXPECT_EQ(RunCalc(R"({"ladder": {"preco_padrao": 1}})").exitCode, 2);
}

TEST(CalcCommandTest, ATargetMarginRunsFromTheCashPriceFoundForIt) {
    // A fragment without its outer braces, so that each case can append its own keys before calc
    // closes the object.
    const char* const sheet = R"("store": "VELDRA", "code": 1234567, "product": {"filo": "M"},
        "fields": {"eNF": 100, "ePedido": 100, "eIPI_Entrada": 10, "eFrete": 2, "eICMS_Entrada": 12,
                   "VlCalculado1": 200})";
    auto calc = [&](const QString& more) {
        // Passing both texts to one arg() call replaces them in a single pass, so a percent sign
        // followed by a digit inside the sheet would not be taken as a placeholder.
        return Calc(QStringLiteral("{%1, %2}").arg(QString::fromUtf8(sheet), more).toUtf8());
    };
    const QJsonObject points = calc(R"("target_margin": 30,
        "ladder": {"points": [199.9, 299.9, 309.9, 319.9, 329.9, 399.9]})");
    const QJsonObject target = points["target"].toObject();
    EXPECT_TRUE(target["reachable"].toBool());
    // The cash price of 200 given in the sheet is not among the points, so this value can only
    // come from the search. The next lower point, 309.9, must therefore give less than 30 %.
    EXPECT_EQ(target["price"].toDouble(), 319.9);  // the lowest point that gives 30 %
    EXPECT_EQ(target["wanted"].toDouble(), 30.0);
    // Compared as exact doubles: the reported margin has to be the one the sheet shows for the
    // price found, not a separately rounded figure.
    EXPECT_EQ(target["margin"].toDouble(),
              points["fields"].toObject()["eLucro"].toObject()["value"].toDouble());
    // Points are discrete, so the margin may overshoot the wanted one but not fall below it.
    EXPECT_GE(target["margin"].toDouble(), 30.0);
    EXPECT_GT(target["trials"].toInt(), 0);
    EXPECT_EQ(points["fields"].toObject()["VlCalculado1"].toObject()["text"].toString(), "319,90");
    EXPECT_EQ(target["message"].toString(),
              "Preço à vista 319,90: margem " +
                  points["fields"].toObject()["eLucro"].toObject()["text"].toString() +
                  "% (desejada 30,00%)");

    // Not reachable: the sheet as without a target, the best margin said.
    const QJsonObject none = calc(R"("target_margin": 80)");
    EXPECT_FALSE(none["target"].toObject()["reachable"].toBool());
    EXPECT_TRUE(none["target"].toObject()["price"].isNull());
    EXPECT_LT(none["target"].toObject()["margin"].toDouble(), 80.0);
    EXPECT_TRUE(none["target"].toObject()["message"].toString().contains("não alcançável"));
    // The given cash price of 200 stays, and the margin of 9,23 checked next belongs to that
    // price, not to the best one tried.
    EXPECT_EQ(none["fields"].toObject()["VlCalculado1"].toObject()["text"].toString(), "200,00");
    EXPECT_EQ(none["fields"].toObject()["eLucro"].toObject()["text"].toString(), "9,23");
    // A target without a product code is not an error: Calc still demands exit code 0, and only
    // "reachable" is false.
    EXPECT_FALSE(
        Calc(R"({"target_margin": 30})")["target"].toObject()["reachable"].toBool());  // no code
    // The "target" object appears only when a target margin was asked for.
    EXPECT_FALSE(Calc(R"({"fields": {"eNF": 1}})").contains("target"));

    // The whole message is compared here, not a fragment. In the second case 1e300 is valid JSON
    // and a finite double, so it is the range check that must refuse it.
    EXPECT_EQ(RunCalc(R"({"target_margin": "30"})").error, "target_margin deve ser um número");
    EXPECT_EQ(RunCalc(R"({"code": 1, "store": "VELDRA", "target_margin": 1e300})").error,
              "target_margin: valor fora do intervalo");
}

// 8.40 is midway between 7.90 and 8.90, and 9.40 between 7.90 and 10.90. None of these has an
// exact binary form, so comparing raw double distances could tip either way; the upper point must
// win regardless. In the first case the next cell takes 10,90, the last point, and later prices go
// beyond the points. The third case differs from the second only in its code, and all six prices
// stay at 10,90.
TEST(CalcCommandTest, ACashPriceHalfWayBetweenTwoPointsGoesUp) {
    const struct {
        const char* input;
        const char* prices[6];
    } cases[] = {
        {R"({"store": "VELDRA", "code": 1234567, "fields": {"VlCalculado1": 8.40},
             "ladder": {"points": [7.90, 8.90, 10.90], "preco_padrao": true}})",
         {"8,90", "10,90", "11,47", "11,47", "11,81", "12,39"}},
        {R"({"store": "VELDRA", "code": 1234567, "fields": {"VlCalculado1": 9.40},
             "ladder": {"points": [7.90, 10.90], "preco_padrao": true}})",
         {"10,90", "11,24", "11,83", "11,83", "12,18", "12,78"}},
        {R"({"store": "VELDRA", "code": 6000123, "fields": {"VlCalculado1": 9.40},
             "ladder": {"points": [7.90, 10.90], "preco_padrao": true}})",
         {"10,90", "10,90", "10,90", "10,90", "10,90", "10,90"}},
    };
    const char* const names[] = {"VlCalculado1", "VlCalculado2", "VlCalculado3",
                                 "VlCalculado4", "VlBalcao5",    "VlBalcao6"};
    for (const auto& c : cases) {
        const QJsonObject fields = Calc(c.input)["fields"].toObject();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fields[names[i]].toObject()["text"].toString(), c.prices[i])
                << c.input << " " << names[i];
    }
}

// Going through Calc makes exit code 0 part of the check: here an unknown store is reported inside
// the sheet's messages, not as refused input.
TEST(CalcCommandTest, AnUnknownStoreShowsTheEnginesMessage) {
    const QJsonObject out = Calc(R"({"store": "LOJA NOVA", "code": 1000101})");
    EXPECT_EQ(out["messages"].toArray().at(0).toString(),
              QStringLiteral(
                  "Não foi definido cálculos para essa loja.... \rFavor entrar em contato com TI"));
}

TEST(CalcCommandTest, InvalidInputIsRefusedWithExitStatusTwo) {
    // Each message is a fragment that the error must contain. The two control character rows use
    // ordinary literals, so a real line feed or tab reaches the parser; in a raw literal, \n stays
    // a backslash and a letter, which JSON allows.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"store\": ", "JSON inválido"},
        {"[1, 2]", "objeto JSON"},
        {R"({"fields": {"eFoo": 1}})", "campo desconhecido: \"eFoo\""},
        {R"({"fields": {"lblProduto": 1}})", "campo desconhecido"},
        {R"({"fields": {"eNF": "100"}})", "fields.eNF deve ser um número"},
        {R"({"code": 12.5})", "code deve ser um número inteiro"},
        {R"({"fields": {"eNF": 1e300}})", "fields.eNF: valor fora do intervalo"},
        {R"({"store": 3})", "store deve ser um texto"},
        {R"({"produto": {}})", "chave desconhecida em a entrada: \"produto\""},
        {R"({"product": {"nome": "X"}})", "chave desconhecida em product"},
        {R"({"memory": {"eNF": {"enter": 1}}})", "chave desconhecida em memory"},
        {R"({"memory": {"eICMS_Entrada": {"leave": true}}})",
         "memory.eICMS_Entrada.leave deve ser um número"},
        // What JSON does not allow, though Qt's reader would take it.
        {R"({"fields": {"eNF": 1.}})", "número mal formado \"1.\""},
        {R"({"fields": {"eNF": .5}})", "número mal formado \".5\""},
        {R"({"fields": {"eNF": -.5}})", "número mal formado"},
        {R"({"fields": {"eNF": 01}})", "número mal formado"},
        {"{\"product\": {\"name\": \"PNEU\nARO 29\"}}", "caractere de controle"},
        {"{\"product\": {\"name\": \"PNEU\tARO 29\"}}", "caractere de controle"},
        // A price the ladder derives beyond what its cell holds names the cell.
        {R"({"code": 1000001, "fields": {"VlCalculado1": 95000000000000}, "ladder": {"points": [9.9]}})",
         "Valor fora do intervalo do campo VlCalculado"},
        // So does a value the calculation computes, with the step it stopped at.
        {R"({"store": "VELDRA", "code": 1000001,
             "fields": {"eNF": 200, "eIPI_Entrada": 99999999999999, "VlCalculado1": 200}})",
         "O cálculo não terminou: parou no passo \"IPI de entrada\", onde o valor calculado "
         "para vIPI_Entrada está fora do intervalo do campo."},
        {R"({"store": "VELDRA", "code": 1000001, "fields": {"eNF": 100, "VlCalculado1": 0}})",
         "parou no passo \"Lucro\", onde o valor calculado para eLucro"},
    };
    for (const auto& [input, message] : cases) {
        const CalcResult result = RunCalc(input);
        EXPECT_EQ(result.exitCode, 2) << input;
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(message)))
            << input << " -> " << result.error.toStdString();
    }
    // Escaped, the same texts are fine; a name that is not a key is echoed cut.
    EXPECT_EQ(RunCalc(R"({"fields": {"eNF": 1.0e1}, "product": {"name": "PNEU\nARO"}})").exitCode,
              0);
    // A key of 5000 characters must not be repeated whole: the complete error stays under 120
    // characters.
    const CalcResult longKey = RunCalc("{\"" + QByteArray(5000, 'x') + "\": 1}");
    EXPECT_EQ(longKey.exitCode, 2);
    EXPECT_LT(longKey.error.size(), 120);
}

}  // namespace
}  // namespace quiravo
