// A store that is slow to answer (CV-MARUJA behind a forwarder that holds the connection
// until the test lets it through): what the person does while the window waits for it
// neither moves the window to another store's database nor writes anywhere.
#include <gtest/gtest.h>

#include <QFile>

#include "data/Statement.h"
#include "support/DelayingProxy.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

constexpr int kCode = 1000011;

class StoreSwitchWaitTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(proxy.Listening());
        for (const auto& [store, price] : {std::pair{"VELDRA", 100}, std::pair{"CV-MARUJA", 777}})
            chain->Sql(store, QStringLiteral("insert into produtos (codigo, codigo_referencia, "
                                             "nome, veldra1) values (%1, %1, 'PEDAL', %2);")
                                  .arg(kCode)
                                  .arg(price));
        // CV-MARUJA through the forwarder, with a limit no held connection reaches.
        QFile file(chain->HostFolder() + "/dbconfig.ini");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(chain->Path("CV-MARUJA"), proxy.Through(chain->Path("CV-MARUJA")));
        text += QStringLiteral("[Quiravo]\r\nEsperaConexaoSegundos=120\r\n");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        OpenWindow();
        ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    }
    // The store's price of the product, read on a connection of the test's own.
    double StoredPrice(const QString& store) const {
        Connection reader;
        reader.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        reader.SetDatabaseName(chain->Path(store));
        reader.Connect();
        return Statement(
                   reader,
                   QStringLiteral("select veldra1 from produtos where codigo = %1").arg(kCode))
            .Select()[0]
            .value(0)
            .toDouble();
    }
    // The database file the window's connection is attached to.
    QString AttachedFile() {
        return Statement(window->AIBKWT(), "select mon$database_name from mon$database")
            .Select()[0]
            .value(0)
            .toString()
            .trimmed();
    }
    // Runs `during` once, the first time the window lets pending events run while it
    // waits for CV-MARUJA; the forwarder lets the connection through afterwards when
    // `release` is set.
    void PickMarujaAnd(const std::function<void()>& during, bool release) {
        bool done = false;
        prompts.onPendingEvents = [&, release] {
            if (done || !window->Panel1.visible() ||
                !window->Panel1.text().startsWith("Conectando à loja CV-MARUJA"))
                return;
            done = true;
            during();
            if (release) proxy.Release();
        };
        PickStore("CV-MARUJA");
        prompts.onPendingEvents = nullptr;
        EXPECT_TRUE(done);
    }

    test::DelayingProxy proxy;
};

TEST_F(StoreSwitchWaitTest,
       APickACodeAndF5DuringTheWaitAreRefusedAndTheWindowLandsOnTheStoreShown) {
    // A product loaded and changed at VELDRA: F5 would have something to save.
    Load(kCode);
    window->Sheet.Write(*window->Sheet.calculated[0], 150);
    window->Sheet.changed = true;
    const int beeps = prompts.beeps;
    PickMarujaAnd(
        [&] {
            window->eLojas.setItemIndex(window->eLojas.items().indexOf("VELDRA"));
            window->Run([&] { window->eLojas.click(); });
            EXPECT_EQ(window->eLojas.text(), "CV-MARUJA");  // the list shows the store connecting
            window->Run([&] {
                window->eCodigo.setText(QString::number(kCode));
                KeyPress enter{Key::Enter, QStringLiteral("\r")};
                window->eCodigo.onKeyPress(enter);
            });
            window->Run([&] { window->FormKeyDown(Key::F5, true); });
        },
        true);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(prompts.beeps - beeps, 3);
    EXPECT_EQ(window->eLojas.text(), "CV-MARUJA");
    EXPECT_EQ(Process().CurrentStoreName, "CV-MARUJA");
    EXPECT_TRUE(Process().BicycleStore);
    EXPECT_TRUE(AttachedFile().endsWith("cv-maruja.fdb")) << AttachedFile().toStdString();
    EXPECT_DOUBLE_EQ(StoredPrice("VELDRA"), 100);
    EXPECT_DOUBLE_EQ(StoredPrice("CV-MARUJA"), 777);
    // The product now comes from the store the list shows.
    Load(kCode);
    EXPECT_EQ(window->Sheet.current[0]->text(), "777,00");
}

TEST_F(StoreSwitchWaitTest, AListMovedWithoutItsHandlerDuringTheWaitIsPutBackAndSaidSo) {
    PickMarujaAnd([&] { window->eLojas.setItemIndex(window->eLojas.items().indexOf("VELDRA")); },
                  true);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0],
              "A loja VELDRA foi escolhida enquanto a janela se conectava à loja CV-MARUJA. A "
              "janela fica na loja CV-MARUJA; escolha VELDRA de novo para trocar.");
    EXPECT_EQ(window->eLojas.text(), "CV-MARUJA");
    EXPECT_EQ(Process().CurrentStoreName, "CV-MARUJA");
    EXPECT_TRUE(AttachedFile().endsWith("cv-maruja.fdb")) << AttachedFile().toStdString();
}

// Esc, or a close of the window, while the store still does not answer: the wait ends at
// once (the forwarder never lets the connection through) and the window stays where it was.
TEST_F(StoreSwitchWaitTest, EscOrClosingEndsTheWaitAndTheWindowStaysOnItsStore) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Esc", [this] { window->FormKeyDown(Key::Escape, true); }},
        {"a close of the window", [this] { prompts.stopRequest = true; }},
    };
    PickStore("OLIRA");
    const quint64 attachment = window->AIBKWT().AttachmentSerial();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        PickMarujaAnd(c.act, false);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
        EXPECT_FALSE(window->Panel1.visible());
        EXPECT_EQ(window->eLojas.text(), "OLIRA");
        EXPECT_EQ(Process().CurrentStoreName, "OLIRA");
        EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("OLIRA"));
        EXPECT_EQ(window->AIBKWT().AttachmentSerial(), attachment);
        EXPECT_TRUE(AttachedFile().endsWith("olira.fdb")) << AttachedFile().toStdString();
    }
}

}  // namespace
}  // namespace quiravo
