// Test base for the main window's behaviour on a fresh chain: the window opened by the
// host on a store's database and activated, with the clerk's usual moves.
#pragma once

#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo::test {

class WindowTest : public ChainTest {
  protected:
    // Opens the window as the host does, on the database of the dbconfig key given.
    void OpenWindow(const QString& hostDatabase = QStringLiteral("VELDRA"), bool activate = true,
                    const QString& caption = QStringLiteral("Quiravo Painel")) {
        Process() = ProcessState();
        prompts.informationalPrefix = QStringLiteral("ORIGEM DO PRODUTO");
        window = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()),
                                                  prompts);
        window->FormCreate();
        window->Start(caption, 1, chain->Path(hostDatabase), TestChain::User(),
                      TestChain::Password());
        if (activate) window->FormActivate();
    }
    // Into the store list, then an entry.
    void PickStore(const QString& store) {
        window->Form().SetFocus(&window->eLojas);
        window->eLojas.setItemIndex(window->eLojas.items().indexOf(store));
        window->Run([&] { window->eLojas.click(); });
    }
    // The code typed into the code field, then Enter.
    void Load(int code) {
        window->Run([&] {
            window->Form().SetFocus(&window->eCodigo);
            window->eCodigo.setText(QString::number(code));
            KeyPress enter{Key::Enter, QStringLiteral("\r")};
            window->eCodigo.onKeyPress(enter);
        });
    }

    ScriptedPrompts prompts;
    std::unique_ptr<TFormPrincipal> window;
};

}  // namespace quiravo::test
