// The sales-history footer: what the loaded product sold in the last 30, 90 and 366 days
// by price group, cash sales, transfers, sales value, profit and margin, and its arrivals;
// the history's store buttons; and "Rodapé Geral", the footers of five stores at once.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Controls.h"
#include "data/PanelReads.h"
#include "plugin/WindowLink.h"

namespace quiravo {

class Connection;
class ConnectionWorker;
class PricingSheet;
class PromotionPanel;
class Prompts;

// The window's controls the footer answers to or clears.
struct SalesFooterControls {
    Control& Grupo;    // a click on the sheet's background recomputes the margins
    Control& Label15;  // the stock, cleared with the footer
};

class SalesFooter {
  public:
    // Registers the footer's cells, the history buttons, "Rodapé Geral" (Button7), its
    // panel (panCompras) and its sections in the sheet's form. The promotion panel shows
    // the group rows each history read brings.
    SalesFooter(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                const WindowLink& link, PromotionPanel& promotions,
                const SalesFooterControls& controls);
    ~SalesFooter();
    SalesFooter(const SalesFooter&) = delete;
    SalesFooter& operator=(const SalesFooter&) = delete;

    // "Rodapé Geral": the footers of five stores, one section each, in panCompras.
    struct Section {
        const char* store;
        QString title;
        QHash<QString, Control*> cells;  // original control name -> the section's copy
        Control* note = nullptr;         // says when the store could not be read
    };
    // The names of what a section repeats of the footer and the promotion panel.
    static const QStringList& SectionCellNames();
    void Button7Click();

    void ClearFooter();
    // Empties the five sections of "Rodapé Geral".
    void ClearGeneralFooter();
    // The footer of the store whose radio button is checked, read in that store's database.
    void ShowStoreHistory();
    void LoadSalesHistory(bool keepGroups = false);
    void ShowHistory(const StoreHistory& history);
    // For the batch run: the purchase flags of a product (n_compras).
    void WritePurchaseFlags(int code, const QString& flag1, const QString& flag2,
                            const QString& flag3, const QString& remark);
    // Closes "Rodapé Geral"'s store readers (they carry the credentials they were opened
    // with); the next click opens them again.
    void CloseReaders();

    // During a product load: the group rows its footer read in the window's own database,
    // for the promotion panel to show without reading them again.
    bool LoadingProduct = false;
    std::optional<std::vector<GroupRow>> TakeLoadGroups(int reference);
    void ForgetLoadGroups() { loadGroups_.reset(); }

  private:
    void Build();

    PricingSheet& sheet_;
    Connection& connection_;
    Prompts& prompts_;
    const WindowLink& link_;
    PromotionPanel& promotions_;
    SalesFooterControls controls_;
    bool historyRunning_ = false;
    bool generalFooterRunning_ = false;
    // "Rodapé Geral"'s ten store readers, opened on its first use and kept until the
    // window closes or the host's credentials change.
    std::vector<std::unique_ptr<ConnectionWorker>> generalReaders_;
    std::optional<std::pair<int, std::vector<GroupRow>>> loadGroups_;

  public:
    Control& panCompras;
    Control& Button7;
    // Rows 30, 90 and 366 days: Normal, 50 000, 60 000, 70 000, 80 000, À VISTA, Total,
    // sales value, profit, margin.
    std::array<std::array<Control*, 10>, 3> FooterPeriods{};
    // Transfers: the five ranges, À VISTA and Total.
    std::array<Control*, 7> FooterTransfers{};
    // Arrivals: last (date, stock before, quantity, supplier), second and third (date, quantity).
    Control *Label12 = nullptr, *Label13 = nullptr, *Label17 = nullptr, *LblUltimaChegada = nullptr;
    Control *Label44 = nullptr, *Label48 = nullptr, *Label56 = nullptr, *Label58 = nullptr;
    // The history radio buttons, one per store in the list's order, then cTotal.
    std::array<Control*, 14> HistoryButtons{};
    std::array<Section, 5> FooterSections;
};

}  // namespace quiravo
