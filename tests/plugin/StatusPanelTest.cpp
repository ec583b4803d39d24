// The status panel at the left edge says what a step is doing and goes when the step ends,
// however it ends: it never covers a box the step shows, nor stays after a failure.
#include <gtest/gtest.h>

#include "support/WindowTest.h"

namespace quiravo {
namespace {

// The person at the window, noting whether the status panel stood over each box.
class PanelWatchingPrompts : public test::ScriptedPrompts {
  public:
    void Message(const QString& text, MessageIcon icon) override {
        test::ScriptedPrompts::Message(text, icon);
        panelOverBox << (panelShown && panelShown());
    }
    std::function<bool()> panelShown;
    QList<bool> panelOverBox;
};

class StatusPanelTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql(
            QStringLiteral("VELDRA"),
            QStringLiteral("insert into produtos (codigo, codigo_referencia, nome, filo, veldra1) "
                           "values (1000101, 1000101, 'RETROVISOR', 'M', 50);"));
        Process() = ProcessState();
        window = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()),
                                                  prompts);
        prompts.panelShown = [this] { return window->Panel1.visible(); };
        window->FormCreate();
        window->Start(QStringLiteral("Quiravo Painel"), 1, chain->Path(QStringLiteral("VELDRA")),
                      test::TestChain::User(), test::TestChain::Password());
        window->FormActivate();
    }
    void Load(int code) {
        window->Run([&] {
            window->Form().SetFocus(&window->eCodigo);
            window->eCodigo.setText(QString::number(code));
            window->Form().SetFocus(&window->Sheet.eData);
        });
    }
    PanelWatchingPrompts prompts;
    std::unique_ptr<TFormPrincipal> window;
};

TEST_F(StatusPanelTest, TheOriginBoxOfALoadIsNotCoveredAndThePanelGoesAtTheEnd) {
    Load(1000101);
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages[0].startsWith("ORIGEM DO PRODUTO"));
    EXPECT_EQ(prompts.panelOverBox, QList<bool>(prompts.messages.size(), false));
    EXPECT_FALSE(window->Panel1.visible());
}

TEST_F(StatusPanelTest, ALoadThatFailsLeavesNoStatusStanding) {
    // The last calculation cannot be read: the load fails in its first step.
    chain->Sql(QStringLiteral("VELDRA"), QStringLiteral("drop table log_calculo;"));
    Load(1000101);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("LOG_CALCULO", Qt::CaseInsensitive))
        << prompts.messages[0].toStdString();
    EXPECT_FALSE(prompts.panelOverBox[0]);
    EXPECT_FALSE(window->Panel1.visible());
}

}  // namespace
}  // namespace quiravo
