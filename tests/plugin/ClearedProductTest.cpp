// What the window shows once nothing is loaded: after a code that does not exist, after a
// store that could not be reached and without a connection, nothing of the product shown
// before stays on screen and no action that needs a product or a connection is enabled.
#include <gtest/gtest.h>

#include <QFile>

#include "data/ProcessState.h"
#include "data/Statement.h"
#include "support/SilentServer.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

const char* const kProducts = R"(
insert into produtos (codigo, codigo_referencia, nome, fabricante, tipo, cor, filo, embalagem,
  quant1, estoque_atual, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat)
values (1000101, 1000101, 'PNEU DIANTEIRO 2.75-18', 'TRILHA', 'PNEU', 'PRETO', 'M', 1, 6, 1234,
  100, 104, 108, 112, 116, 120, 60, 100);
insert into produtos (codigo, codigo_referencia, nome, veldra1, veldra2, tabela)
values (7000101, 1000101, 'PNEU DIANTEIRO 2.75-18', 95, 99, '70');
insert into n_promocao (produto, flag1, flag2, flag_abc) values (1000101, 3, 15, 'B');
)";

class ClearedProductTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kProducts);
        chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (1, "
                                             "'PERMISSAO_CALCULO', '%1');")
                                  .arg(test::TestChain::User()));
        OpenWindow();
        ASSERT_TRUE(window->CanSave);
    }
    // The controls that show a loaded product, with what they show when none is.
    struct Shown {
        const char* control;
        const char* cleared;
    };
    static constexpr Shown kProductShown[] = {
        {"lblProduto", ""},      {"lblItens", ""},         {"lblCodigo", ""},
        {"ePromoComissao", "0"}, {"ePromoNumerica", "0"},  {"eQuantMaxima", "0"},
        {"vlAtual1", "0,00"},    {"VlCalculado1", "0,01"}, {"Label106", ""},
        {"eVlr70", "0,00"},
    };
    // The actions that need a loaded product.
    static constexpr const char* kProductActions[] = {"btGravar", "btRepetir", "Button7", "btFlags",
                                                      "btCalcular"};

    QString Text(const char* name) { return window->Form().Get(name).text(); }
    // The tyre loaded, everything the table names filled, then "Rodapé Geral" read.
    void LoadTheTyre() {
        Load(1000101);
        ASSERT_EQ(window->lblProduto.text(), "PNEU DIANTEIRO 2.75-18 TRILHA");
        for (const Shown& shown : kProductShown)
            ASSERT_NE(Text(shown.control), shown.cleared) << shown.control;
        for (const char* action : kProductActions)
            ASSERT_TRUE(window->Form().Get(action).enabled()) << action;
        window->Run([&] { window->Footer.Button7.click(); });
        ASSERT_TRUE(window->Footer.panCompras.visible());
        ASSERT_NE(Text("pan0_Label15"), "");
        prompts.messages.clear();
        prompts.icons.clear();
    }
    void ExpectNothingOfTheTyre() {
        for (const Shown& shown : kProductShown)
            EXPECT_EQ(Text(shown.control), shown.cleared) << shown.control;
        for (const char* action : kProductActions)
            EXPECT_FALSE(window->Form().Get(action).enabled()) << action;
        EXPECT_FALSE(window->ReferenceCode());
        EXPECT_EQ(window->Product.referenceCode, 0);
        EXPECT_EQ(window->Product.nome, "");
        EXPECT_EQ(window->Product.rememberedCommissionPromotion, 0);
        EXPECT_FALSE(window->Footer.panCompras.visible());
        EXPECT_EQ(Text("pan0_Label15"), "");
        EXPECT_FALSE(window->Promotions.GroupWritesArmed);
    }
    // "dbconfig.ini" as the chain made it, but the store's key pointing elsewhere (none:
    // as made), read by an activation.
    void PointStoreAt(const QString& key, const QString& path = QString()) {
        QFile file(chain->HostFolder() + "/dbconfig.ini");
        if (madeConfig.isEmpty()) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            madeConfig = QString::fromUtf8(file.readAll());
            file.close();
        }
        QString text = madeConfig;
        if (!path.isEmpty()) text.replace(chain->Path(key), path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        window->FormActivate();
    }
    QString madeConfig;
    int StoredCommissionFlag() {
        return Statement(window->AIBKWT(), "select flag1 from n_promocao where produto = 1000101")
            .Select()[0]
            .value(0)
            .toInt();
    }
};

TEST_F(ClearedProductTest, ACodeNotFoundLeavesNothingOfThePreviousProduct) {
    LoadTheTyre();
    Load(4999998);
    ASSERT_EQ(prompts.messages, QStringList{"Código não encontrado"});
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    EXPECT_EQ(window->eCodigo.text(), "4999998");  // kept, to be corrected
    ExpectNothingOfTheTyre();

    // A promotion typed now belongs to no product: nothing is asked, nothing written.
    window->Run([&] {
        window->Form().SetFocus(&window->Sheet.ePromoComissao);
        window->Sheet.ePromoComissao.setText("7");
        window->Form().SetFocus(&window->Sheet.eRodape);
    });
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(StoredCommissionFlag(), 3);

    Load(1000101);  // the next load fills it all again
    EXPECT_EQ(window->lblCodigo.text(), "1000101 ");
    EXPECT_TRUE(window->Flags.btFlags.enabled());
}

TEST_F(ClearedProductTest, AStoreThatCannotBeReachedLeavesTheWindowOnItsStoreWithNothingLoaded) {
    struct Case {
        const char* why;
        QString path;
    } const cases[] = {
        {"missing file", chain->Path("SERTAVO") + ".nao-existe"},
        {"refused port", QStringLiteral("127.0.0.1/%1:/dados/kwt.fdb").arg(test::ClosedPort())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PointStoreAt("SERTAVO", c.path);
        LoadTheTyre();
        PickStore("SERTAVOA");
        ASSERT_EQ(prompts.messages.size(), 1);
        const QString& text = prompts.messages[0];
        EXPECT_TRUE(text.startsWith("Não foi possível conectar ao banco de dados SERTAVO"))
            << text.toStdString();
        // The list's name of the store, and where the window is.
        EXPECT_TRUE(
            text.contains("\rA loja SERTAVOA não foi aberta: a janela continua na loja "
                          "VELDRA."))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.path)) << text.toStdString();
        EXPECT_EQ(window->eLojas.text(), "VELDRA");
        EXPECT_EQ(Process().CurrentStoreName, "VELDRA");
        EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("VELDRA"));
        EXPECT_TRUE(window->AIBKWT().Connected());
        ExpectNothingOfTheTyre();
        PointStoreAt("SERTAVO");
    }
    PickStore("SERTAVOA");  // reachable again: the same pick now switches
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("SERTAVO"));
    EXPECT_EQ(Process().CurrentStoreName, "SERTAVOA");
}

TEST_F(ClearedProductTest, AStoreChangeLeavesNothingOfTheOtherStoresProduct) {
    LoadTheTyre();
    PickStore("OLIRA");
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    EXPECT_EQ(window->eCodigo.text(), "1000101");  // Enter prices it at the new store
    ExpectNothingOfTheTyre();
}

TEST_F(ClearedProductTest, WithoutAConnectionTheStoreIsNamedAndNothingIsEnabled) {
    LoadTheTyre();
    // An attachment that went is attached again by the next load.
    window->AIBKWT().Disconnect();
    Load(1000101);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(window->lblProduto.text(), "PNEU DIANTEIRO 2.75-18 TRILHA");

    // A reconnection that failed: the window's database leads to a server that is gone.
    const QString veldra = window->AIBKWT().DatabaseName();
    window->AIBKWT().Disconnect();
    window->AIBKWT().SetDatabaseName(
        QStringLiteral("127.0.0.1/%1:/dados/kwt.fdb").arg(test::ClosedPort()));
    Load(1000101);
    window->AIBKWT().SetDatabaseName(veldra);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(
        "Não há conexão com a loja VELDRA. Escolha a loja na lista para conectar de novo.\r\r"
        "Não foi possível conectar"))
        << prompts.messages[0].toStdString();
    EXPECT_EQ(prompts.icons[0], MessageIcon::Error);
    EXPECT_EQ(window->Form().FocusedName(), "eLojas");
    ExpectNothingOfTheTyre();

    PickStore("VELDRA");  // its own store picked again connects
    EXPECT_TRUE(window->AIBKWT().Connected());
    Load(1000101);
    EXPECT_EQ(window->lblProduto.text(), "PNEU DIANTEIRO 2.75-18 TRILHA");
    EXPECT_TRUE(window->Footer.Button7.enabled());
    EXPECT_EQ(prompts.messages.size(), 1);
}

}  // namespace
}  // namespace quiravo
