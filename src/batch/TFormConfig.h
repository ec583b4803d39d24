// The column configuration dialog: the spreadsheet's header row, sheet number and column
// letters, and each price group's columns and rule. "Ok" writes "config_columns.ini".
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "batch/ColumnConfig.h"
#include "core/FormModel.h"
#include "core/Prompts.h"

namespace quiravo {

class TFormConfig {
    FormModel form_;
    Prompts& prompts_;
    QString path_;
    bool confirmed_ = false;

  public:
    // path: the "config_columns.ini" that "Ok" writes.
    TFormConfig(const QString& path, Prompts& prompts);
    TFormConfig(const TFormConfig&) = delete;
    TFormConfig& operator=(const TFormConfig&) = delete;

    FormModel& Form() { return form_; }
    static inline const QString kTitle = QStringLiteral("Configuração das colunas");
    static inline const QString kBanner = QStringLiteral("[  Informar as letras das colunas  ]");
    static inline const QStringList kRules = {
        QStringLiteral("Cálculo"), QStringLiteral("Individual"), QStringLiteral("Preço Anterior")};

    // Fills the edits, the rule boxes and the table check boxes from the settings.
    void Fill(const ColumnConfig& config);
    // Shows the dialog modally; true only when "Ok" wrote the file.
    bool Execute();
    bool Confirmed() const { return confirmed_; }

    // "Ok": checks the two numbers, writes the file and closes as confirmed; a number
    // that is not a whole number is shown and the dialog stays open, the file unchanged.
    void btOkClick();
    void btCancelarClick();
    // A rule box's choice (-1: none) and its change handler.
    void ChooseRule(int column, int rule);
    void LimparClick(int column);
    // Enter in a control of the chain moves the focus on; Esc cancels.
    void KeyPressed(Control& control, KeyPress& key);
    // Where Enter leads from a control of the chain (nullptr: nowhere).
    Control* NextInChain(Control& control) const;

    // The values the edits and boxes hold, as they would be written (numbers unchecked).
    ColumnConfig Values() const;

    // A column of the price grid, in the grid's order: Normal, 70.000, 50.000, 60.000,
    // 80.000, 90.000.
    struct PriceColumn {
        int group;  // PriceGroup
        Control* caption;
        Control* rule;
        std::array<Control*, 6> price;
        Control* quantity;    // nullptr for Normal and 90.000
        Control* tableCheck;  // nullptr for Normal
        Control* tableEdit;   // nullptr for Normal
        Control* clear;
    };
    enum Column : int {
        ColumnNormal,
        Column70,
        Column50,
        Column60,
        Column80,
        Column90,
        kColumnCount
    };
    std::array<PriceColumn, kColumnCount> Columns;
    const PriceColumn& ColumnOfGroup(int group) const;

    Control& lblBanner;
    Control& eCabecalho;
    Control& eAba;
    Control& eCodigo;
    Control& eEmpresa;
    Control& eOrigem;
    std::array<Control*, 6> eFlag;
    Control& eFlagAbc;
    Control& GroupBox1;
    Control& eCompras1;
    Control& eCompras2;
    Control& eCompras3;
    Control& eObs;
    Control& btOk;
    Control& btCancelar;

  private:
    void ApplyRule(int column);
    std::vector<Control*> chain_;
    std::vector<Control*> purchaseChain_;
};

}  // namespace quiravo
