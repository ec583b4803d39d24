// The statements that write one row each (Produtos, Calculo, Tabela, the family's CAT),
// made from values, and the small rules their values follow: the expense percentage, the
// cost of a derived promotion row, the minimum prices. No database, prompts or controls.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {

using Prices6 = std::array<long double, 6>;
using Prices4 = std::array<long double, 4>;
using Quantities = std::array<int, 4>;

// The sheet's cells a save's rows carry, as the cells read.
struct SheetValues {
    using Real = long double;
    Prices6 calculated{};  // VlCalculado1 .. VlCalculado4, VlBalcao5, VlBalcao6
    Prices4 current{};     // vlAtual1 .. vlAtual4: the prices as loaded
    Prices4 outOfState{};  // vlrFora1 .. vlrFora4
    Real eCusto = 0, eLucro = 0, eCAT = 0, eFilial = 0, eValorFabrica = 0;
    Real eDolarEntrada = 0, eDolarEntradaCalculado = 0;
    Real eNF = 0, ePedido = 0, eIPI_Entrada = 0, eFrete = 0, eICMS_Entrada = 0, eSubstituicao = 0;
    Real ePIS_Entrada = 0, eCofins_Entrada = 0, vIPI_Entrada = 0, vFrete = 0, vICMS_Entrada = 0;
    Real eICMS_Saida = 0, eIPI_Saida = 0, vPIS_Saida = 0, vCofins_Saida = 0, vICMS_Saida = 0;
    Real vPIS_Entrada = 0, vCofins_Entrada = 0, vIPI_Saida = 0, vSubstituicao = 0;
    Real ePIS_Saida = 0, eCofins_Saida = 0, eIRPJ = 0, eCSLL = 0, ePREVIDENCIA = 0;
    QDateTime entryDate;  // eDataEntrada
    // The dollar quotes, written only while their panel eDolar is visible.
    bool quotesVisible = false;
    std::array<Real, 4> quotes{};  // negociado, calculado, pago, recalculado
    std::array<QDateTime, 4> quoteDates{};
};

// What the load kept of the product that a row carries.
struct RowProduct {
    QString nome, classe, line;  // Nome, Classe, Filo
    ProductKinds kinds;
    QString referenceCaption;  // lblCodigo as shown
};

// The values of one save's rows besides their prices: the sheet, the product, the user
// and the clock.
struct RowInputs {
    SheetValues sheet;
    RowProduct product;
    QString userName;
    bool batchCalculation = false;
    QString batchFileName;
    QDateTime now;
};

// The expense percentage saved for a group ("NORMAL", "50000" .. "90000").
long double ExpensePercentForGroup(const QString& group, const ProductKinds& kinds);
// The cost of a derived promotion row whose price 1 is p1.
long double PromotionCostForPrice(const QString& group, long double p1, const SheetValues& sheet,
                                  const ProductKinds& kinds);
// The message that refuses prices 1 to 4 below the product's minimum prices, or nothing.
std::optional<QString> MinimumPriceRefusal(const QString& label, const Prices4& prices,
                                           long double minimumCash, long double minimumOthers);

// One statement of a save: its SQL and its values, each column named once. A column
// whose value is invalid (QVariant()) is named by the statement and left unbound: null.
struct PlannedStatement {
    QString step;   // "gravando Calculo 1000001": what an error names
    QString table;  // as the statement names it
    int key = 0;    // the code the statement is about
    QString sql;
    std::vector<std::pair<QString, QVariant>> values;
    // A statement that cannot be made: running the plan stops here with this text.
    QString error;
    // Shown in the status panel before the statement runs.
    QString status;
};

// Empty (no statement) for code 0: a group without a linked product; no Produtos row has
// that code.
std::optional<PlannedStatement> ProductPricesStatement(const RowInputs& in, int code,
                                                       const Quantities& q, const Prices6& p,
                                                       long double cost);
// Empty (no statement) for code 0.
std::optional<PlannedStatement> CalculationRecordStatement(const RowInputs& in, int code,
                                                           const QString& group, const Prices6& p,
                                                           long double cost);
PlannedStatement PromotionRowStatement(const RowInputs& in, int code, const Quantities& q,
                                       const Prices4& p, const QString& group);
// Empty for a code outside the reference range.
std::optional<PlannedStatement> PropagateCatStatement(int referenceCode, long double value);

// The characters a text column of the tables a save writes (Produtos, Calculo, Tabela)
// holds, as the store databases declare it; 0 for a column that is not text there.
int TextColumnSize(const QString& table, const QString& column);
// The first text of the statements that is longer than its column holds, as the message
// that refuses the save (naming the table, the column and the code); nothing when all fit.
std::optional<QString> TextTooLongForColumn(const std::vector<PlannedStatement>& statements);

}  // namespace quiravo
