// The real window while a store is slow to connect (CV-MARUJA behind a forwarder that
// holds the connection until the test lets it through): keys and clicks that reach its
// widgets meanwhile change nothing, and the window lands on the store it connected to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "data/ProcessState.h"
#include "data/Statement.h"
#include "support/BoxCloser.h"
#include "support/DelayingProxy.h"
#include "support/TestChain.h"
#include "ui/MainWindow.h"

namespace quiravo {
namespace {

class MainWindowWaitTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(proxy.Listening());
        for (const auto& [store, price] : {std::pair{"VELDRA", 100}, std::pair{"CV-MARUJA", 777}})
            chain->Sql(store, QStringLiteral("insert into produtos (codigo, codigo_referencia, "
                                             "nome, veldra1) values (1000011, 1000011, 'PEDAL', "
                                             "%1);")
                                  .arg(price));
        QFile file(chain->HostFolder() + "/dbconfig.ini");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(chain->Path("CV-MARUJA"), proxy.Through(chain->Path("CV-MARUJA")));
        text += QStringLiteral("[Quiravo]\r\nEsperaConexaoSegundos=120\r\n");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        Process() = ProcessState();
        window = std::make_unique<MainWindow>(
            nullptr, HostEnvironment(chain->HostFolder(), chain->HostFolder() + "/lista.xml"));
        window->resize(1366, 768);
        form = &window->Form();
        form->Start("Quiravo Painel", 1, chain->Path("VELDRA"), test::TestChain::User(),
                    test::TestChain::Password());
        window->show();
        QApplication::setActiveWindow(window.get());
        form->Run([&] { form->FormActivate(); });
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }
    double StoredPrice(const QString& store) const {
        Connection reader;
        reader.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        reader.SetDatabaseName(chain->Path(store));
        reader.Connect();
        return Statement(reader, "select veldra1 from produtos where codigo = 1000011")
            .Select()[0]
            .value(0)
            .toDouble();
    }

    test::DelayingProxy proxy;
    test::BoxCloser boxes;
    std::unique_ptr<MainWindow> window;
    TFormPrincipal* form = nullptr;
};

TEST_F(MainWindowWaitTest, KeysAndClicksDuringTheConnectChangeNothingAndTheWindowLandsOnTheStore) {
    auto* stores = window->findChild<QComboBox*>("eLojas");
    auto* code = window->findChild<QLineEdit*>("eCodigo");
    auto* invoice = window->findChild<QLineEdit*>("eNF");
    ASSERT_TRUE(stores && code && invoice);
    const QString codeBefore = code->text();
    const QString invoiceBefore = invoice->text();
    bool acted = false;
    QString codeDuring, invoiceDuring;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (acted || !form->Panel1.visible() ||
            !form->Panel1.text().startsWith("Conectando à loja CV-MARUJA"))
            return;
        acted = true;
        // The clerk picks another store, clicks into the list, types a code with Enter,
        // presses F5 and types into a cell, all while the window waits.
        QTest::keyClick(stores, Qt::Key_Home);
        QTest::mouseClick(stores, Qt::LeftButton);
        QTest::keyClicks(code, "1000011");
        QTest::keyClick(code, Qt::Key_Return);
        QTest::keyClick(code, Qt::Key_F5);
        QTest::keyClicks(invoice, "1200");
        codeDuring = code->text();
        invoiceDuring = invoice->text();
        proxy.Release();
    });
    during.start();
    form->eLojas.setItemIndex(form->eLojas.items().indexOf("CV-MARUJA"));
    form->Run([&] { form->eLojas.click(); });
    during.stop();
    QApplication::processEvents();
    ASSERT_TRUE(acted);
    EXPECT_EQ(stores->currentText(), "CV-MARUJA");
    EXPECT_EQ(form->eLojas.text(), "CV-MARUJA");
    EXPECT_EQ(Process().CurrentStoreName, "CV-MARUJA");
    EXPECT_EQ(codeDuring, codeBefore);
    EXPECT_EQ(invoiceDuring, invoiceBefore);
    EXPECT_EQ(code->text(), codeBefore);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_TRUE(Statement(form->AIBKWT(), "select mon$database_name from mon$database")
                    .Select()[0]
                    .value(0)
                    .toString()
                    .trimmed()
                    .endsWith("cv-maruja.fdb"));
    EXPECT_DOUBLE_EQ(StoredPrice("VELDRA"), 100);
    EXPECT_DOUBLE_EQ(StoredPrice("CV-MARUJA"), 777);
}

// Closing the window (what the host does on SIGTERM) while the store never answers: the
// wait ends at once, the window stays on its store, and the close is made once the step
// is over.
TEST_F(MainWindowWaitTest, ClosingTheWindowDuringTheConnectEndsTheWaitAndThenCloses) {
    bool closed = true;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!form->Panel1.visible() ||
            !form->Panel1.text().startsWith("Conectando à loja CV-MARUJA"))
            return;
        during.stop();
        closed = window->close();  // refused for now: the step is still under way
    });
    during.start();
    form->eLojas.setItemIndex(form->eLojas.items().indexOf("CV-MARUJA"));
    form->Run([&] { form->eLojas.click(); });
    EXPECT_FALSE(closed);
    EXPECT_EQ(proxy.Accepted(), 1);  // held, never let through
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(form->eLojas.text(), "VELDRA");
    EXPECT_EQ(form->AIBKWT().DatabaseName(), chain->Path("VELDRA"));
    EXPECT_TRUE(window->isVisible());
    QApplication::processEvents();  // the close comes again from the event loop
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace quiravo
