/*
 * Calls the show and price commands as functions, on store databases the fixture fills with known
 * rows, and checks the JSON they return. Expected cells can be worked out by hand from those rows:
 * the inserts feed RunShow or RunPrice, the result is parsed, and controls, prompts and extra
 * sections are looked up by name. Two tests stand apart: one drives the prompt recorder with no
 * database, the other loads the same products into a real window and compares its model with the
 * printed JSON. Changing a seeded row therefore moves figures in several tests at once.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli/ShowCommand.h"
#include "core/Decimal.h"
#include "core/RecordingPrompts.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// A family with a row in every promotion group, two of them in the promotion table, its
// sales and arrivals; an imported product with its dollar quotes; at OLIRA a motorcycle tyre.
const char* const kVeldra = R"(
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, estoque_atual, veldra1)
  values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'MOTOPECA', 'B', 1234, 50);
insert into produtos (codigo, codigo_referencia, nome, veldra1, quant1, quant2, quant3)
  values (5000101, 1000101, 'RETROVISOR ESQUERDO', 90, 2, 3, 4);
insert into produtos (codigo, codigo_referencia, nome, veldra1, veldra2, quant1)
  values (6000101, 1000101, 'RETROVISOR ESQUERDO', 92, 93, 5);
insert into produtos (codigo, codigo_referencia, nome, veldra1, quant1, quant2, quant3, quant4)
  values (7000101, 1000101, 'RETROVISOR ESQUERDO', 45, 1, 2, 3, 4);
insert into produtos (codigo, codigo_referencia, nome, veldra1, quant1)
  values (8000101, 1000101, 'RETROVISOR ESQUERDO', 77, 6);
insert into produtos (codigo, codigo_referencia, nome, veldra1) values (9000101, 1000101, 'RETROVISOR ESQUERDO', 99);
insert into tabela (codigo, promocao) values (5000101, '50000');
insert into tabela (codigo, promocao) values (7000101, '70000');
insert into pedidos_mestre (pedido, data, tipo_pedido) values (1, current_date - 10, 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (1, 7000101, 1000101, 1, 3, 411.5, 370.35);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (2, current_date - 50, 'TRANSFERENCIA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (2, 7000101, 1000101, 2, 4, 10, 10);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (3, current_date - 200, 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (3, 9000101, 1000101, 1, 2, 5, 4);
insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor) values (1, 1000101, '2026-10-01', 10, 'LANCAMENTO 1', 'ACME', 7);
insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor) values (2, 1000101, '2026-11-01', 12, 'LANCAMENTO 2', 'ACME', 7);
insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor) values (3, 1000101, '2026-12-01', 6, 'MONTAGEM - ENTRADA', '', null);
insert into entradaresumo (id, data, quantidade, estoque_anterior) values (1000101, '2026-12-01', 6, 14);
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, origem_produto, veldra1, custo_saida, cat,
  dolar_entrada, dolar_entrada_calculado, calc_auto)
  values (1000202, 1000202, 'FAROL IMPORTADO', 'TORKAN', 'M', 1, 300, 150, 60, 5.25, 5.4, 'NAO');
insert into calculo (codigo, dola_negociado, dola_calculado, dola_pago, dola_recalculado,
  dola_dt_negociado, dola_dt_calculado, dola_dt_pago, dola_dt_recalculado)
  values (1000202, 5.1, 5.2, 5.3, 5.4, '2026-03-01', '2026-03-02', '2026-03-03', '2026-03-04');
)";
// The product is of line M and has a tyre size as its name, and it exists at OLIRA alone, so the
// test that loads it must open that store.
const char* const kOlira = R"(
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, veldra1)
  values (1000301, 1000301, 'PNEU 90/90-18', 'RODAFORTE', 'M', 200);
)";

// The seeded orders are dated relative to current_date, 10, 50 and 200 days back, so they stay in
// the same footer periods whatever day the tests run. The arrivals have fixed dates because the
// tests compare them as printed text.
class ShowCommandTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A failed ASSERT inside the base SetUp only returns from that function, so without this
        // check the inserts would go on to use a chain that may not have been set up.
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kVeldra);
        chain->Sql("OLIRA", kOlira);
    }
    // Sets just the connection and the product code, and returns a fresh object. A test can then
    // add a control list or the general footer without affecting later calls.
    ShowOptions Options(const char* store, int code) {
        ShowOptions options;
        options.hostDir = chain->HostFolder();
        options.store = QString::fromLatin1(store);
        options.code = code;
        options.userName = test::TestChain::User();
        options.password = test::TestChain::Password();
        return options;
    }
    // For runs that must succeed. A failure is recorded without stopping the test, and output that
    // is not JSON parses to an empty object, so later lookups give empty values instead of
    // crashing. Tests that expect another exit code call RunShow themselves.
    QJsonObject Show(const ShowOptions& options) {
        const ShowResult result = RunShow(options);
        EXPECT_EQ(result.exitCode, 0) << result.error.toStdString() << result.output.toStdString();
        return QJsonDocument::fromJson(result.output).object();
    }
};

TEST_F(ShowCommandTest, TheFooterThePromotionPanelAndTheOriginBoxAsTheWindowShowsThem) {
    const QJsonObject out = Show(Options("VELDRA", 1000101));
    const QJsonObject controls = out["controls"].toObject();
    // A control missing from the JSON reads as an empty text here, so a renamed label shows up as
    // a mismatch against its expected text.
    auto text = [&](const char* name) { return controls[name].toObject()["text"].toString(); };

    // Every cell of the footer: the three periods, the transfers and the arrivals.
    const std::pair<const char*, const char*> footer[] = {
        {"Label32", "0"},          {"Label33", "0"},
        {"Label34", "0"},          {"Label35", "3"},
        {"Label36", "0"},          {"Label37", "3"},
        {"Label53", "3"},          {"Label45", "1.234,50"},
        {"Label49", "123,45"},     {"Label55", "10,0"},
        {"Label73", "0"},          {"Label74", "0"},
        {"Label75", "0"},          {"Label77", "3"},
        {"Label78", "0"},          {"Label80", "3"},
        {"Label83", "3"},          {"Label46", "1.274,50"},
        {"Label50", "123,45"},     {"Label54", "9,7"},
        {"Label28", "0"},          {"Label38", "0"},
        {"Label39", "0"},          {"Label40", "3"},
        {"Label41", "0"},          {"Label42", "5"},
        {"Label43", "3"},          {"Label47", "1.284,50"},
        {"Label51", "125,45"},     {"Label52", "9,8"},
        {"Label4", "0"},           {"Label5", "0"},
        {"Label10", "0"},          {"Label16", "4"},
        {"Label18", "0"},          {"Label20", "0"},
        {"Label24", "4"},          {"Label12", "01/12/2026"},
        {"Label13", "14"},         {"Label17", "6"},
        {"Label15", "1.234"},      {"LblUltimaChegada", "MONTAGEM - ENTRADA"},
        {"Label44", "01/11/2026"}, {"Label48", "12"},
        {"Label56", "01/10/2026"}, {"Label58", "10"}};
    // The first period holds order 1: 3 x 411.50 = 1.234,50, profit 3 x (411.50 - 370.35) =
    // 123,45, which is 10,0%. The second adds the transfer, 4 x 10 at cost: 1.274,50, the same
    // profit, 9,7%. The third adds order 3, 2 x 5 with cost 4: 1.284,50, profit 125,45, 9,8%. That
    // last sale brings Label42 to 5, while Label43 stays at 3 because the quantity of a 9000000
    // code is left out there.
    for (const auto& [name, shown] : footer) {
        EXPECT_EQ(controls[name].toObject()["kind"].toString(), "label") << name;
        EXPECT_EQ(text(name), QString::fromUtf8(shown)) << name;
    }
    // Beside the formatted text a control can carry a machine-readable value: a plain number for
    // "1.234,50", an ISO date for "01/12/2026". Free text such as the arrival note must have no
    // value key at all, which is different from an empty one.
    EXPECT_EQ(controls["Label45"].toObject()["value"].toDouble(), 1234.5);
    EXPECT_EQ(controls["Label12"].toObject()["value"].toString(), "2026-12-01");
    EXPECT_FALSE(controls["LblUltimaChegada"].toObject().contains("value"));

    // The promotion-group panel: five boxes (two rows in the promotion table), the link
    // labels, the prices and the quantities.
    const std::pair<const char*, bool> boxes[] = {{"cb50000", true},
                                                  {"cb60000", false},
                                                  {"cb70000", true},
                                                  {"cb80000", false},
                                                  {"cb90000", false}};
    // The two checked boxes match the rows seeded in tabela, 50000 and 70000. The other three
    // groups have products but no row there, so having a product in the group is not enough to
    // check its box.
    for (const auto& [name, checked] : boxes) {
        EXPECT_EQ(controls[name].toObject()["kind"].toString(), "check") << name;
        EXPECT_EQ(controls[name].toObject()["checked"].toBool(), checked) << name;
    }
    const std::pair<const char*, const char*> panel[] = {
        {"Label84", "5000101"},  {"Label90", "6000101"},  {"Label106", "7000101"},
        {"Label118", "8000101"}, {"Label121", "9000101"}, {"eVlr50", "90,00"},
        {"eVlr60", "92,00"},     {"eVlr602", "93,00"},    {"eVlr70", "45,00"},
        {"eVlr80", "77,00"},     {"eVlr90", "99,00"},     {"eQde501", "2"},
        {"eQde502", "3"},        {"eQde503", "4"},        {"eQde60", "5"},
        {"eQde701", "1"},        {"eQde702", "2"},        {"eQde703", "3"},
        {"eQde704", "4"},        {"eQde80", "6"}};
    // Each figure comes from the product row of its group: eVlr60 and eVlr602 are veldra1 and
    // veldra2 of 6000101 (92 and 93), and eQde701 to eQde704 are quant1 to quant4 of 7000101.
    for (const auto& [name, shown] : panel) EXPECT_EQ(text(name), shown) << name;
    EXPECT_EQ(controls["eVlr602"].toObject()["value"].toDouble(), 93);
    EXPECT_TRUE(controls["eQde701"].toObject()["enabled"].toBool());  // its box is checked
    // Product 8000101 has quantity 6 but its box is unchecked: the quantity is still shown, in a
    // disabled field.
    EXPECT_FALSE(controls["eQde80"].toObject()["enabled"].toBool());

    // The lists: the store list with its entries and the one chosen.
    const QJsonObject stores = controls["eLojas"].toObject();
    EXPECT_EQ(stores["kind"].toString(), "combo");
    // The list offers the whole chain, not just the stores that have the product. The 13 matches
    // the number of entries expected from the chain prices below, so adding a store changes both.
    EXPECT_EQ(stores["items"].toArray().size(), 13);
    EXPECT_EQ(stores["index"].toInt(), 0);
    EXPECT_EQ(stores["text"].toString(), "VELDRA");
    EXPECT_TRUE(controls["cVeldra"].toObject()["checked"].toBool());
    EXPECT_EQ(out["focus"].toString(), "eData");

    // The origin box of a part that is not of line M, as shown.
    const QJsonArray prompts = out["prompts"].toArray();
    // Exactly one box is allowed, so a second message raised while loading fails here too.
    ASSERT_EQ(prompts.size(), 1);
    // The whole object is compared, so an extra key also fails: an information box carries no
    // answer, unlike a question. Line breaks inside the text are bare carriage returns and the
    // uneven spaces are part of it.
    EXPECT_EQ(
        prompts[0].toObject(),
        (QJsonObject{
            {"kind", "information"},
            {"caption", "Quiravo"},
            {"text",
             QStringLiteral("ORIGEM DO PRODUTO\r\rDentro UF - 1,00%\rCrédito 4/7/0 -  3,50%\r"
                            "Crédito 12 -  3,00%\rImp.Direta - 3,50%\rImp.Nacional -  3,50%")}}));
    // What was there before stays.
    EXPECT_EQ(out["messages"].toArray().size(), 1);
    // The trailing space belongs to the label's text and must be kept in the output.
    EXPECT_EQ(out["labels"].toObject()["lblCodigo"].toString(), "1000101 ");
    EXPECT_TRUE(out["fields"].toObject().contains("VlCalculado1"));
    EXPECT_EQ(out["context"].toObject()["store"].toString(), "VELDRA");
}

TEST_F(ShowCommandTest, AnImportedProductShowsItsFourQuotesWithTheirDates) {
    // The quotes come from the calculo row. The produtos row has 5.25 as its own dolar_entrada, a
    // figure none of the four quotes has, so reading that column instead would be noticed.
    const QJsonObject controls = Show(Options("VELDRA", 1000202))["controls"].toObject();
    EXPECT_TRUE(controls["eDolar"].toObject()["visible"].toBool());
    EXPECT_EQ(controls["eDolar"].toObject()["text"].toString(), " Cotações ($) ");
    const struct {
        const char *quote, *shown;
        double value;
        const char *date, *dateShown, *iso;
    } quotes[] = {
        {"eDolarNegociado", "5,10", 5.1, "eDtDolarNegociado", "01/03/2026", "2026-03-01"},
        {"eDolarCalculado", "5,20", 5.2, "eDtDolarCalculado", "02/03/2026", "2026-03-02"},
        {"eDolarPago", "5,30", 5.3, "eDtDolarPago", "03/03/2026", "2026-03-03"},
        {"eDolarRecalculado", "5,40", 5.4, "eDtDolarRecalculado", "04/03/2026", "2026-03-04"}};
    // Each quote is checked as text with two decimals and as a number, and its date as dd/MM/yyyy
    // and as ISO. All four amounts and dates differ, so two swapped fields cannot pass.
    for (const auto& q : quotes) {
        EXPECT_EQ(controls[q.quote].toObject()["text"].toString(), q.shown) << q.quote;
        EXPECT_EQ(controls[q.quote].toObject()["value"].toDouble(), q.value) << q.quote;
        EXPECT_EQ(controls[q.date].toObject()["kind"].toString(), "date") << q.date;
        EXPECT_EQ(controls[q.date].toObject()["text"].toString(), q.dateShown) << q.date;
        EXPECT_EQ(controls[q.date].toObject()["value"].toString(), q.iso) << q.date;
    }
}

TEST_F(ShowCommandTest, AMotorcycleTyreAtOliraShowsOriginBoxM) {
    const QJsonArray prompts = Show(Options("OLIRA", 1000301))["prompts"].toArray();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].toObject()["kind"].toString(), "information");
    EXPECT_EQ(prompts[0].toObject()["caption"].toString(), "Quiravo");
    // The lines differ from those of the other box, not just the rates: N/NE and S/SE stand where
    // the VELDRA part has its credit lines.
    EXPECT_EQ(
        prompts[0].toObject()["text"].toString(),
        "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 19,60%\rS/SE - 26,26%\rImp.Direta - 0,00%\r"
        "Imp.Nacional - 30,03%");
}

TEST_F(ShowCommandTest, TheGeneralFooterAndOnlyTheControlsAskedFor) {
    ShowOptions options = Options("VELDRA", 1000101);
    options.generalFooter = true;
    const QJsonObject out = Show(options);
    const QJsonObject controls = out["controls"].toObject();
    EXPECT_TRUE(controls["panCompras"].toObject()["visible"].toBool());
    // VELDRA's section holds its sales; the footer below the sheet ends on CVR-1.
    const QJsonObject veldra = out["general_footer"].toArray()[0].toObject();
    // Sections are found by position and their cells keep the plain label names. The same cells
    // are also controls with the section number in front, so pan0_Label12 belongs to section 0.
    EXPECT_EQ(veldra["store"].toString(), "VELDRA");
    EXPECT_EQ(veldra["title"].toString(), "VELDRA");
    EXPECT_EQ(veldra["cells"].toObject()["Label35"].toString(), "3");
    EXPECT_EQ(veldra["cells"].toObject()["Label55"].toString(), "10,0");
    EXPECT_EQ(veldra["cells"].toObject()["Label84"].toString(), "5000101");
    EXPECT_EQ(controls["pan0_Label12"].toObject()["text"].toString(), "01/12/2026");
    EXPECT_EQ(out["general_footer"].toArray()[3].toObject()["title"].toString(), "SERTAVO ALTO");
    EXPECT_EQ(
        out["general_footer"].toArray()[1].toObject()["cells"].toObject()["Label35"].toString(),
        "0");
    // Label35 is "3" in VELDRA's section but "0" here: with the general footer on, the unprefixed
    // labels hold the last store processed, not the one asked for.
    EXPECT_EQ(controls["Label35"].toObject()["text"].toString(), "0");
    EXPECT_TRUE(controls["cCVR1"].toObject()["checked"].toBool());

    // Starting from fresh options also turns the general footer off again.
    options = Options("VELDRA", 1000101);
    options.controls = {"Label35", "cb50000"};
    // QJsonObject returns its keys sorted, capitals before small letters, so the expected list is
    // in that order and not necessarily in the order of the request.
    EXPECT_EQ(Show(options)["controls"].toObject().keys(), (QStringList{"Label35", "cb50000"}));
    options.controls = {"Label35", "Label999"};
    // One unknown name makes the whole command end with status 2, although Label35 is valid.
    // RunShow is called directly because Show expects status 0.
    const ShowResult unknown = RunShow(options);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.error, "controle desconhecido: Label999");
}

TEST_F(ShowCommandTest, PriceListsTheQuestionWithTheAnswerGiven) {
    // The permission has to be in the database before the price command runs, and for the same
    // user that Options puts in the login.
    chain->Sql("SUPORTE",
               QStringLiteral("insert into propriedade values (1, 'PERMISSAO_CALCULO', '%1');")
                   .arg(test::TestChain::User()));
    PriceOptions options;
    options.show = Options("VELDRA", 1000101);
    options.show.controls = {"ePromoComissao"};
    options.fields = {{"ePromoComissao", "5"}};
    // Answers the confirmation without anyone at the keyboard. The answer is recorded with the
    // question, hence the true expected below.
    options.yes = true;
    const ShowResult result = RunPrice(options);
    const QJsonObject out = QJsonDocument::fromJson(result.output).object();
    EXPECT_EQ(out["controls"].toObject().keys(), QStringList{"ePromoComissao"});
    const QJsonArray prompts = out["prompts"].toArray();
    // At least two, since further boxes may follow the question. The order of the first two is
    // fixed: the load shows its box before the changed field asks for confirmation.
    ASSERT_GE(prompts.size(), 2) << result.output.toStdString();
    EXPECT_EQ(prompts[0].toObject()["kind"].toString(),
              "information");  // the origin box of the load
    EXPECT_EQ(
        prompts[1].toObject(),
        (QJsonObject{{"kind", "question"},
                     {"caption", QStringLiteral("Confirmação")},
                     {"text", QStringLiteral("Confirma a altaração da promoção de comissão?")},
                     {"answer", true}}));
}

TEST(RecordingPromptsTest, EveryBoxWithItsKindCaptionTextAndAnswer) {
    // With these arguments Confirm returns true, while a dialog is declined and a file choice
    // comes back empty.
    RecordingPrompts prompts(false, true);
    FormModel dialog;
    prompts.Message("Código não encontrado", MessageIcon::Error);
    prompts.Message("Erro...... ", "Código de tabela inexistentes....\rTabelas",
                    MessageIcon::Error);
    prompts.Message("Gravado", MessageIcon::None);
    EXPECT_TRUE(prompts.Confirm("Confirma?"));
    EXPECT_FALSE(prompts.RunDialog("Flags", dialog, "ok", "cancel"));
    EXPECT_EQ(prompts.OpenFileName("Abrir planilha", "*.xlsx"), "");
    const QList<RecordingPrompts::Shown> expected = {
        {"error", "Quiravo", "Código não encontrado", std::nullopt},
        {"error", "Erro...... ", "Código de tabela inexistentes....\rTabelas", std::nullopt},
        {"message", "Quiravo", "Gravado", std::nullopt},
        {"question", "Quiravo", "Confirma?", true},
        {"dialog", "Flags", "", false},
        {"file", "Abrir planilha", "", false}};
    // Stops on a different count, because the loop below indexes both lists with the same position
    // and would otherwise run past the shorter one.
    ASSERT_EQ(prompts.shown.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(prompts.shown[i].kind, expected[i].kind) << i;
        EXPECT_EQ(prompts.shown[i].caption, expected[i].caption) << i;
        EXPECT_EQ(prompts.shown[i].text, expected[i].text) << i;
        EXPECT_EQ(prompts.shown[i].answer, expected[i].answer) << i;
    }
    // The texts of the boxes and questions, as before.
    EXPECT_EQ(prompts.messages,
              (QStringList{"Código não encontrado", "Código de tabela inexistentes....\rTabelas",
                           "Gravado", "Confirma?"}));
}

// Spells out the kind names apart from the command's own, so a changed name in the JSON fails the
// comparison. A kind with no case falls through to an empty string: add one here when the enum
// grows.
QString KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return "edit";
        case ControlKind::Label:
            return "label";
        case ControlKind::Check:
            return "check";
        case ControlKind::Radio:
            return "radio";
        case ControlKind::Combo:
            return "combo";
        case ControlKind::Button:
            return "button";
        case ControlKind::Panel:
            return "panel";
        case ControlKind::Group:
            return "group";
        case ControlKind::Date:
            return "date";
    }
    return {};
}

// What show prints is the window's model of the same load, control for control: a control
// added to the window is printed, and every property printed is the model's.
TEST_F(ShowCommandTest, ShowPrintsEveryControlOfTheWindowModelOfTheSameLoad) {
    // One product fills the promotion panel and the other the dollar quotes, so both groups of
    // controls are compared with content in them.
    for (const auto& [store, code] : {std::pair{"VELDRA", 1000101}, std::pair{"VELDRA", 1000202}}) {
        const QJsonObject printed = Show(Options(store, code))["controls"].toObject();
        OpenWindow(QStringLiteral("VELDRA"), true, QStringLiteral("quiravo"));
        PickStore(store);
        Load(code);
        window->RefreshPreview();  // as `show` reports it
        const std::vector<Control*> controls = window->Form().Controls();
        // An equal count together with the contains check in the loop shows the two sets match:
        // nothing is missing from the JSON and nothing extra is printed.
        EXPECT_EQ(printed.size(), static_cast<qsizetype>(controls.size()));
        for (const Control* c : controls) {
            SCOPED_TRACE(c->name().toStdString() + " " + std::to_string(code));
            ASSERT_TRUE(printed.contains(c->name()));
            const QJsonObject p = printed[c->name()].toObject();
            EXPECT_EQ(p["kind"].toString(), KindName(c->kind()));
            EXPECT_EQ(p["text"].toString().toStdString(), c->text().toStdString());
            EXPECT_EQ(p["enabled"].toBool(), c->enabled());
            EXPECT_EQ(p["visible"].toBool(), c->visible());
            EXPECT_EQ(p["locked"].toBool(), c->readOnly());
            const bool box = c->kind() == ControlKind::Check || c->kind() == ControlKind::Radio;
            // Works both ways: a box must have the key, and any other kind must not. The items key
            // of combos follows the same rule.
            EXPECT_EQ(p.contains("checked"), box);
            if (box) {
                EXPECT_EQ(p["checked"].toBool(), c->checked());
            }
            EXPECT_EQ(p.contains("items"), c->kind() == ControlKind::Combo);
            if (c->kind() == ControlKind::Combo) {
                EXPECT_EQ(p["items"].toVariant().toStringList(), c->items());
                EXPECT_EQ(p["index"].toInt(), c->itemIndex());
            }
            // Sheet fields are tested first and compared with the number the sheet itself reads,
            // not with one parsed again from the text.
            if (window->Sheet.IsSheetField(*c)) {
                EXPECT_EQ(p["value"].toDouble(), static_cast<double>(window->Sheet.Read(*c)));
            } else if (c->kind() == ControlKind::Date) {
                // An empty date field passes as well: its text gives an invalid QDate, which
                // prints as an empty string, just as an absent value reads.
                EXPECT_EQ(p["value"].toString(),
                          QDate::fromString(c->text(), "dd/MM/yyyy").toString(Qt::ISODate));
            } else if (p.contains("value")) {
                // For the remaining controls the JSON type decides how the text is read back: a
                // string must be the ISO form of the shown date, a number what ParseDecimal makes
                // of the text, as "1.234,50" gives 1234.5. A control without a value is accepted.
                const QJsonValue v = p["value"];
                if (v.isString()) {
                    EXPECT_EQ(
                        v.toString(),
                        QDate::fromString(c->text().trimmed(), "dd/MM/yyyy").toString(Qt::ISODate));
                } else {
                    EXPECT_EQ(v.toDouble(), static_cast<double>(ParseDecimal(c->text())));
                }
            }
        }
    }
}

// --chain-prices and --sales-chart: the product at every store, one that cannot be reached
// with its error; the chart written as PNG, its months beside it.
TEST_F(ShowCommandTest, ChainPricesAndTheSalesChart) {
    // The same product with one other price and another stock, 55 against 50 and 5 against 1234,
    // which is what the differs list must name for this store.
    chain->Sql("NORVALE",
               "insert into produtos (codigo, codigo_referencia, nome, estoque_atual, veldra1) "
               "values (1000101, 1000101, 'RETROVISOR ESQUERDO', 5, 55);");
    {
        // MOVILTA moved to a file that is not there.
        QFile file(chain->HostFolder() + QStringLiteral("/dbconfig.ini"));
        // The inner block matters: writes are buffered, and leaving it destroys the QFile, which
        // flushes and closes the file before the command reads it.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace(chain->Path("MOVILTA").toUtf8(), "localhost:/nao/existe/kwt.fdb");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Must live until the image has been read, since its destructor deletes the folder with the
    // chart in it.
    QTemporaryDir dir;
    ShowExtras extras;
    extras.chainPrices = true;
    extras.salesChart = dir.filePath(QStringLiteral("vendas.png"));
    const ShowResult result = RunShow(Options("VELDRA", 1000101), extras);
    // An unreachable store does not fail the command. It is reported in its own entry, and the
    // stores after it are still listed.
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(result.output).object();
    const QJsonArray stores = out["chain_prices"].toArray();
    ASSERT_EQ(stores.size(), 13);
    EXPECT_EQ(stores[0].toObject()["store"].toString(), "VELDRA");
    EXPECT_EQ(stores[0].toObject()["prices"].toArray()[0].toDouble(), 50);
    EXPECT_EQ(stores[0].toObject()["stock"].toDouble(), 1234);
    EXPECT_TRUE(stores[0].toObject()["cost"].isNull());  // never calculated
    EXPECT_EQ(stores[0].toObject()["differs"].toArray().size(), 0);
    EXPECT_EQ(stores[1].toObject()["store"].toString(), "MOVILTA");
    EXPECT_FALSE(stores[1].toObject()["error"].toString().isEmpty());
    EXPECT_EQ(stores[2].toObject()["store"].toString(), "NORVALE");
    EXPECT_EQ(stores[2].toObject()["differs"].toArray(), QJsonArray({"price1", "stock"}));
    // The default of true makes an absent key fail too, so the entry has to say outright that the
    // product was not found.
    EXPECT_EQ(stores[3].toObject()["found"].toBool(true), false);  // LIMBARA lacks it

    // The sale of ten days ago and the transfer of fifty lie inside the twelve months,
    // whatever today is; the sale of a 9000000 code has no quantity, as in the footer.
    const QJsonObject chart = out["sales_chart"].toObject();
    const QJsonArray months = chart["months"].toArray();
    ASSERT_EQ(months.size(), 12);
    double sold = 0, moved = 0;
    for (const QJsonValue& m : months) {
        sold += m.toObject()["quantity"].toDouble();
        moved += m.toObject()["transfers"].toDouble();
    }
    // Only totals are compared, because the month each order falls in depends on today's date.
    // Small whole quantities add up exactly in a double.
    EXPECT_EQ(sold, 3);
    EXPECT_EQ(moved, 4);
    EXPECT_EQ(chart["cash_price"].toDouble(), 50);
    // If no chart had been written, the reader would give an empty format and an invalid size, so
    // both checks would fail.
    QImageReader png(extras.salesChart);
    EXPECT_EQ(png.format(), "png");
    EXPECT_EQ(png.size(), QSize(1200, 640));
}

}  // namespace
}  // namespace quiravo
