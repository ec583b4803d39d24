// The promotion-group panel: a reference product's rows in the 50000 .. 90000 groups,
// whether each is in the promotion price table (Tabela), their prices and quantities.
#pragma once

#include <QHash>
#include <array>
#include <vector>

#include "core/Controls.h"
#include "data/PanelReads.h"
#include "plugin/WindowLink.h"
#include "publish/RowStatements.h"

namespace quiravo {

class Connection;
class PricingSheet;
class Prompts;

// The window's controls the panel writes to or moves the focus to.
struct PromotionPanelControls {
    Control& eCodigo;  // a link label's click puts its code here
    Control& Label8;   // "Atualizando o Código: ..." while quantities are written
    Control& Label15;  // the stock of the reference row
};

class PromotionPanel {
  public:
    // Registers the panel's boxes, link labels, price displays and quantity edits in the
    // sheet's form.
    PromotionPanel(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                   const WindowLink& link, const PromotionPanelControls& controls);

    // One group of the panel: its box, link label, price displays and quantity edits.
    struct Group {
        const char* label;  // "50000" .. "90000"
        Control* box;
        Control* link;
        std::vector<Control*> displays;
        std::vector<Control*> quantities;  // the edits, in the panel
        const char* statusSuffix;
    };
    const std::array<Group, 5>& Groups() const { return groups_; }

    // Shows the family's rows: given when already read, read otherwise. Keeps prices 1
    // to 6 of each row for the save's preview.
    void LoadPromotionGroups(int reference, std::optional<std::vector<GroupRow>> rows);
    void ShowPromotionGroups(const std::vector<GroupRow>& rows);
    void GroupBoxClick(int group);
    void UpdateGroupQuantities(int code, const Quantities& quantities);
    void ClearGroupPanel();
    void EnableGroupPanel();
    // For the batch run: marks a product's Tabela row, or removes it.
    void MarkBatchRow(int code, int referenceCode);
    void DeletePromotionRow(int code);

    // The prices of the loaded family's rows in the selected store, as read by the load.
    const QHash<int, Prices6>& FamilyPrices() const { return familyPrices_; }
    void ForgetFamilyPrices() { familyPrices_.clear(); }

    // Set when a load has finished: the group rows may be written.
    bool GroupWritesArmed = false;

  private:
    void Wire();
    Quantities GroupQuantities(int group) const;

    PricingSheet& sheet_;
    Connection& connection_;
    Prompts& prompts_;
    const WindowLink& link_;
    PromotionPanelControls controls_;
    std::array<Group, 5> groups_;
    QHash<int, Prices6> familyPrices_;

  public:
    Control& eQde501;
    Control& eQde502;
    Control& eQde503;
    Control& eQde60;
    Control& eQde701;
    Control& eQde702;
    Control& eQde703;
    Control& eQde704;
    Control& eQde80;
    Control& Label84;
    Control& Label90;
    Control& Label106;
    Control& Label118;
    Control& Label121;
    Control& cb50000;
    Control& cb60000;
    Control& cb70000;
    Control& cb80000;
    Control& cb90000;
    Control& eVlr50;
    Control& eVlr60;
    Control& eVlr602;
    Control& eVlr70;
    Control& eVlr80;
    Control& eVlr90;
};

}  // namespace quiravo
