/*
 * Writes the rows of a save straight from the live sheet: each write method binds one statement on
 * the shared connection and executes it at once. The code, prices, quantities and cost come from
 * the caller; the remaining values are read from the context c_ at the moment of the call, so
 * changing a cell between two calls changes what the later row stores. ExpensePercentForGroup
 * supplies both the Despesa column and the expense part of PromotionCostForPrice, which keeps a
 * row's stored percentage and its cost in step when the same group label is used.
 * CheckMinimumPrices writes nothing and only answers whether the prices may stand.
 */
#include "publish/RowWriters.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "pricing/Margin.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

// Sums stay in long double and are narrowed here, since a QVariant has no long double of its own.
double D(Real value) { return static_cast<double>(value); }

// The whole number of a percentage cell such as eCAT.
int Whole(Real value) {
    return StoredInteger(value, QStringLiteral("eCAT"), false);
}

// Midnight of the day in the cell. The day comes first, so "05/03/2024" is 5 March; text in
// another form, or an empty cell, gives an invalid date rather than an error.
QDateTime DateOf(const Control& date) {
    return QDateTime(QDate::fromString(date.text(), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
}

}  // namespace

// The integer division must come first: 7123456 / 1000000 is 7, times 10000 is "70000". A code
// outside 5000000 to 9999999, code 0 included, counts as "NORMAL".
QString GroupLabelOf(int code) {
    if (code >= 5000000 && code <= 9999999) return QString::number(code / 1000000 * 10000);
    return QStringLiteral("NORMAL");
}

// Updates an existing Produtos row and never inserts one. The expense group is worked out from the
// code itself, while WriteCalculationRecord takes it from its caller, so the two Despesa columns
// agree only if that caller passes the label GroupLabelOf gives for the code.
void RowWriters::WriteProductPrices(int code, const Quantities& q, const Prices6& p, long double cost) {
    // A group without a linked product has code 0: no Produtos row has it, so the update
    // would change nothing and is not sent.
    if (code == 0) return;
    PricingSheet& s = c_.sheet;
    const double commission = ProductCommission(code, c_.product.nome, c_.product.classe);
    // Looking the percentage up also locks eDespesas on the sheet, a side effect of what reads
    // like a plain query.
    const double expenses = D(ExpensePercentForGroup(GroupLabelOf(code)));
    Statement statement(c_.connection, QStringLiteral(
        "update Produtos set Veldra1 = :Veldra1, Veldra2 = :Veldra2, Veldra3 = :Veldra3, "
        "Veldra4 = :Veldra4, Veldra5 = :Veldra5, Veldra6 = :Veldra6, "
        "Caldrea1 = :Caldrea1, Caldrea2 = :Caldrea2, Caldrea3 = :Caldrea3, Caldrea4 = :Caldrea4, "
        "VeldraAnt1 = :VeldraAnt1, VeldraAnt2 = :VeldraAnt2, VeldraAnt3 = :VeldraAnt3, "
        "VeldraAnt4 = :VeldraAnt4, Cat = :Cat, Custo_Filial = :Custo_Filial, "
        "Custo_Saida = :Custo_Saida, Despesa = :Despesa, Preco_Fabrica = :Preco_Fabrica, "
        "Desconto = :Desconto, Quant1 = :Quant1, Quant2 = :Quant2, Quant3 = :Quant3, "
        "Quant4 = :Quant4, Comissao = :Comissao, Dolar_Entrada = :Dolar_Entrada, "
        "Dolar_Entrada_Calculado = :Dolar_Entrada_Calculado, OBS = :OBS, Site = :Site "
        "where Codigo = :Codigo"));
    // The arrays count from 0 and the columns from 1: p[0] goes to Veldra1 and p[5] to Veldra6.
    // The names built here must match the placeholders in the SQL above.
    for (int i = 0; i < 6; ++i) statement.Bind(QStringLiteral("Veldra%1").arg(i + 1), D(p[i]));
    for (int i = 0; i < 4; ++i) {
        // These two come from the sheet and not from p, so a derived row saved from the same sheet
        // stores the same Caldrea and VeldraAnt values as the main one; only its Veldra prices are
        // its own.
        statement.Bind(QStringLiteral("Caldrea%1").arg(i + 1), D(s.Read(*s.outOfState[i])));
        statement.Bind(QStringLiteral("VeldraAnt%1").arg(i + 1), D(s.Read(*s.current[i])));
        statement.Bind(QStringLiteral("Quant%1").arg(i + 1), q[i]);
    }
    // OBS and Site are named and never bound: every save leaves them null.
    statement.Bind("Cat", Whole(s.Read(s.eCAT)))
        .Bind("Custo_Filial", D(s.Read(s.eFilial)))
        .Bind("Custo_Saida", D(cost))
        .Bind("Despesa", expenses)
        .Bind("Preco_Fabrica", D(s.Read(s.eValorFabrica)))
        .Bind("Desconto", 0.0)
        .Bind("Comissao", commission)
        .Bind("Dolar_Entrada", D(s.Read(s.eDolarEntrada)))
        .Bind("Dolar_Entrada_Calculado", D(s.Read(s.eDolarEntradaCalculado)))
        .Bind("Codigo", code)
        .Execute();
}

// Keeps one Calculo row per code: "matching (Codigo)" overwrites the row that has the code and
// inserts one otherwise, so a second save replaces the first instead of adding to a history. A new
// column has to be added in three places: the column list, the placeholders and the binds.
void RowWriters::WriteCalculationRecord(int code, const QString& group, const Prices6& p, long double cost) {
    if (code == 0) return;
    PricingSheet& s = c_.sheet;
    const ProcessState& process = Process();
    auto r = [&](const Control& field) { return D(s.Read(field)); };
    // Half up to 4 decimals: the whole part of value / 0.0001 + 0.5, times 0.0001.
    const double cofinsSaida = D(std::trunc(s.Read(s.vCofins_Saida) / 0.0001L + 0.5L) * 0.0001L);
    // Hidden quote cells may still hold text, so the panel's visibility decides, not their
    // content. With the panel hidden the row gets rates of 0 and dates of 1 January 1900, not
    // nulls.
    const bool quotes = s.eDolar.visible();
    const QDateTime noQuote(QDate(1900, 1, 1), QTime(0, 0));
    // The clock is read once so that Data and Hora belong to the same moment; two readings around
    // midnight could pair one day with the time of the next.
    const QDateTime now = QDateTime::currentDateTime();
    Statement statement(c_.connection, QStringLiteral(
        "update or insert into Calculo (Codigo, Loja, Data, Hora, Usuario, Dt_Entrada, "
        "Nota_Fiscal, Pedido, IPI, Frete, ICM_Entrada, Substituicao, Pis, Cofins, Vlr_IPI, "
        "Vlr_Frete, Vlr_ICME, CAT, ICM_Saida, IPI_Saida, Pis_Saida, Cofins_Saida, Vlr_ICMS, "
        "Vlr_PIS, Vlr_Cofins, Vlr_IPI_Saida, Vlr_Filial, Vlr_Financeiro, Valor_Fabrica, "
        "Despesa, Custo_Saida, Lucro, Vlr_AVista, Vlr_30dd, Vlr_3060dd, Vlr_306090dd, "
        "Vlr_BALCAO1, Vlr_BALCAO2, Lancado, novo_calculo, calculo_lote, arquivo, "
        "dola_negociado, dola_calculado, dola_pago, dola_recalculado, dola_dt_negociado, "
        "dola_dt_calculado, dola_dt_pago, dola_dt_recalculado) values (:Codigo, :Loja, :Data, "
        ":Hora, :Usuario, :Dt_Entrada, :Nota_Fiscal, :Pedido, :IPI, :Frete, :ICM_Entrada, "
        ":Substituicao, :Pis, :Cofins, :Vlr_IPI, :Vlr_Frete, :Vlr_ICME, :CAT, :ICM_Saida, "
        ":IPI_Saida, :Pis_Saida, :Cofins_Saida, :Vlr_ICMS, :Vlr_PIS, :Vlr_Cofins, "
        ":Vlr_IPI_Saida, :Vlr_Filial, :Vlr_Financeiro, :Valor_Fabrica, :Despesa, :Custo_Saida, "
        ":Lucro, :Vlr_AVista, :Vlr_30dd, :Vlr_3060dd, :Vlr_306090dd, :Vlr_BALCAO1, "
        ":Vlr_BALCAO2, :Lancado, :novo_calculo, :calculo_lote, :arquivo, :dola_negociado, "
        ":dola_calculado, :dola_pago, :dola_recalculado, :dola_dt_negociado, "
        ":dola_dt_calculado, :dola_dt_pago, :dola_dt_recalculado) matching (Codigo)"));
    // Column names do not always tell the source cell: Vlr_PIS and Vlr_Cofins take the entry
    // amounts, Pis_Saida and Cofins_Saida the exit amounts, and Vlr_Financeiro takes
    // vSubstituicao. Lucro is worked out again from this row's cost and price 1 instead of being
    // read from eLucro, so a derived row stores its own margin.
    statement.Bind("Codigo", code)
        .Bind("Loja", QStringLiteral("DORNAVA"))
        .Bind("Data", QDateTime(now.date(), QTime(0, 0)))
        .Bind("Hora", now.time())
        .Bind("Usuario", c_.userName)
        .Bind("Dt_Entrada", DateOf(s.eDataEntrada))
        .Bind("Nota_Fiscal", r(s.eNF))
        .Bind("Pedido", r(s.ePedido))
        .Bind("IPI", r(s.eIPI_Entrada))
        .Bind("Frete", r(s.eFrete))
        .Bind("ICM_Entrada", r(s.eICMS_Entrada))
        .Bind("Substituicao", r(s.eSubstituicao))
        .Bind("Pis", r(s.ePIS_Entrada))
        .Bind("Cofins", r(s.eCofins_Entrada))
        .Bind("Vlr_IPI", r(s.vIPI_Entrada))
        .Bind("Vlr_Frete", r(s.vFrete))
        .Bind("Vlr_ICME", r(s.vICMS_Entrada))
        .Bind("CAT", Whole(s.Read(s.eCAT)))
        .Bind("ICM_Saida", r(s.eICMS_Saida))
        .Bind("IPI_Saida", r(s.eIPI_Saida))
        .Bind("Pis_Saida", r(s.vPIS_Saida))
        .Bind("Cofins_Saida", cofinsSaida)
        .Bind("Vlr_ICMS", r(s.vICMS_Saida))
        .Bind("Vlr_PIS", r(s.vPIS_Entrada))
        .Bind("Vlr_Cofins", r(s.vCofins_Entrada))
        .Bind("Vlr_IPI_Saida", r(s.vIPI_Saida))
        .Bind("Vlr_Filial", r(s.eFilial))
        .Bind("Vlr_Financeiro", r(s.vSubstituicao))
        .Bind("Valor_Fabrica", r(s.eValorFabrica))
        .Bind("Despesa", D(ExpensePercentForGroup(group)))
        .Bind("Custo_Saida", D(cost))
        .Bind("Lucro", D(MarginPercent(cost, p[0])))
        .Bind("Vlr_AVista", D(p[0]))
        .Bind("Vlr_30dd", D(p[1]))
        .Bind("Vlr_3060dd", D(p[2]))
        .Bind("Vlr_306090dd", D(p[3]))
        .Bind("Vlr_BALCAO1", D(p[4]))
        .Bind("Vlr_BALCAO2", D(p[5]))
        .Bind("Lancado", QStringLiteral("SIM"))
        .Bind("novo_calculo", QStringLiteral("S"))
        .Bind("calculo_lote", process.BatchCalculation ? QStringLiteral("S") : QString(""))
        .Bind("arquivo", process.BatchCalculation ? process.BatchFileName : QString(""));
    // Column and control are paired in one table, so the loops below cannot bind a quote to its
    // neighbour's column as long as each pair is right.
    const std::pair<const char*, const Control*> rates[] = {
        {"dola_negociado", &s.eDolarNegociado}, {"dola_calculado", &s.eDolarCalculado},
        {"dola_pago", &s.eDolarPago}, {"dola_recalculado", &s.eDolarRecalculado}};
    const std::pair<const char*, const Control*> dates[] = {
        {"dola_dt_negociado", &s.eDtDolarNegociado}, {"dola_dt_calculado", &s.eDtDolarCalculado},
        {"dola_dt_pago", &s.eDtDolarPago}, {"dola_dt_recalculado", &s.eDtDolarRecalculado}};
    for (const auto& [column, field] : rates) statement.Bind(column, quotes ? r(*field) : 0.0);
    for (const auto& [column, field] : dates) statement.Bind(column, quotes ? DateOf(*field) : noQuote);
    statement.Execute();
}

// Keeps one Tabela row per code: writing the same code again under another group replaces its
// promocao along with the prices.
void RowWriters::WritePromotionRow(int code, const Quantities& q, const Prices4& p, const QString& group) {
    bool ok = false;
    // Parsed before the statement is built, so a bad caption throws with nothing sent for this
    // row. Spaces around the number are accepted; an empty caption or one with separators, such as
    // "1.000.001", is not.
    const int reference = c_.referenceLabel.text().trimmed().toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' não é um código de referência válido")
                           .arg(c_.referenceLabel.text().trimmed()));
    Statement statement(c_.connection, QStringLiteral(
        "update or insert into Tabela (codigo, codref, promocao, loja, valor1, valor2, valor3, "
        "valor4, quant1, quant2, quant3, quant4, classe, nome, filo) values (:codigo, :codref, "
        ":promocao, :loja, :valor1, :valor2, :valor3, :valor4, :quant1, :quant2, :quant3, "
        ":quant4, :classe, :nome, :filo) matching (codigo)"));
    for (int i = 0; i < 4; ++i) {
        statement.Bind(QStringLiteral("valor%1").arg(i + 1), D(p[i]));
        statement.Bind(QStringLiteral("quant%1").arg(i + 1), q[i]);
    }
    statement.Bind("codigo", code)
        .Bind("codref", reference)
        .Bind("promocao", group)
        .Bind("loja", QStringLiteral("DORNAVA"))
        .Bind("classe", c_.product.classe)
        .Bind("nome", c_.product.nome)
        .Bind("filo", c_.sheet.product.line)
        .Execute();
}

// Takes the row whose label equals the group exactly, then one of its three columns by the kind of
// product. For "80000" that is 16 for ordinary goods, 10 for a used bike and 13 for special goods.
long double RowWriters::ExpensePercentForGroup(const QString& group) {
    // Comes before the lookup, so the field is locked even for a label the table does not hold.
    c_.sheet.LockField(c_.sheet.eDespesas);
    struct Row {
        const char* group;
        Real ordinary, usedBike, special;
    };
    // The columns follow the order of Row: ordinary, used bike, special. A used bike has 10 in
    // each group, so the group matters only for the other two kinds.
    static constexpr Row kRows[] = {{"NORMAL", 17, 10, 15}, {"50000", 13, 10, 10}, {"60000", 14, 10, 12},
                                    {"70000", 15, 10, 13},  {"80000", 16, 10, 13}, {"90000", 17, 10, 14}};
    const ProductKinds& kinds = c_.sheet.product.kinds;
    for (const Row& row : kRows) {
        if (group != QLatin1String(row.group)) continue;
        // Special goods win over the used bike.
        if (IsSpecialGoods(kinds)) return row.special;
        if (kinds.usedBike) return row.usedBike;
        return row.ordinary;
    }
    // An unknown label is not an error: it yields 0, and a cost built on it then carries no
    // expenses at all.
    return 0;
}

// Builds the cost upwards from the factory value: taxes and expenses are taken as percentages of
// the given price, entry amounts are deducted where they apply, and the parts are added up. It
// reads the sheet afresh for each part, so the cells must not change during the call.
long double RowWriters::PromotionCostForPrice(const QString& group, long double price) {
    PricingSheet& s = c_.sheet;
    auto r = [&](const Control& field) { return s.Read(field); };
    // The factor the taxes are scaled by. It stays 1 from a CAT of 100 up. Below that it is one
    // half when order and invoice agree to the cent, otherwise 1.4 times the invoice over the
    // price: an invoice of 1000 and a price of 2000 give 1400 / 2000 = 0.7.
    Real f = 1;
    if (r(s.eCAT) < 100) {
        // A row priced 0 has no invoice share to scale by: its taxes count in full.
        if (ToCents(r(s.ePedido)) == ToCents(r(s.eNF)))
            f = 0.5L;
        else if (ToCents(price) != 0)
            f = r(s.eNF) * 1.4L / price;
    }
    // Scales the amount already on the sheet, unlike the taxes below, which are worked out from
    // the price passed in.
    const Real ipi = r(s.vIPI_Saida) > 0 ? r(s.vIPI_Saida) * f : 0;
    Real icms = r(s.eICMS_Saida) > 0 ? price * r(s.eICMS_Saida) * 0.01L : 0;
    // The entry amount comes off after the scaling and is not scaled itself. With a price of 1000,
    // a rate of 18 and f = 0.5: 180 becomes 90, and an entry amount of 70 leaves 20. The result
    // can be negative and then lowers the cost.
    if (icms > 0) icms = icms * f - r(s.vICMS_Entrada);
    // PIS and Cofins share this rule. A rate of zero or less gives 0 and ignores the entry amount
    // too; otherwise a price of 1000, a rate of 3 and f = 0.7 give 21, and an entry amount of 10
    // leaves 11.
    auto share = [&](const Control& rate, const Control& entry) {
        if (r(rate) <= 0) return Real(0);
        Real value = price * r(rate) * 0.01L * f;
        if (r(entry) > 0) value -= r(entry);
        return value;
    };
    const Real pis = share(s.ePIS_Saida, s.vPIS_Entrada);
    const Real cofins = share(s.eCofins_Saida, s.vCofins_Entrada);
    const Real irpj = r(s.eIRPJ) > 0 ? price * r(s.eIRPJ) * 0.01L * f : 0;
    const Real csll = r(s.eCSLL) > 0 ? price * r(s.eCSLL) * 0.01L * f : 0;
    // Expenses are charged on the full price and not scaled by f: 1000 in group "70000" for
    // ordinary goods adds 150 whatever the invoice says.
    const Real expenses = price * ExpensePercentForGroup(group) * 0.01L;
    const Real social = r(s.ePREVIDENCIA) > 0 ? price * r(s.ePREVIDENCIA) * 0.01L * f : 0;
    return r(s.eValorFabrica) + expenses + social + irpj + csll + ipi + icms + pis + cofins;
}

// Returns true when the save may go on. On the first price below its minimum it shows one message
// and returns false, so later prices that are also too low are not reported.
bool RowWriters::CheckMinimumPrices(const QString& label, long double p1, long double p2,
                                    long double p3, long double p4) {
    if (!c_.minimumPriceBox.checked()) return true;
    const Real m1 = c_.product.minimumCash;
    Real m2 = c_.product.minimumOthers;
    if (ToCents(m1) == 0 && ToCents(m2) == 0) return true;
    // A missing minimum for prices 2 to 4 falls back to the cash minimum. The reverse does not
    // hold: with only the second one set, price 1 is compared with 0.
    if (ToCents(m2) == 0) m2 = m1;
    // Compared in cents, as the prices are shown.
    const struct {
        Real price, minimum;
    } checks[] = {{p1, m1}, {p2, m2}, {p3, m2}, {p4, m2}};
    for (int i = 0; i < 4; ++i) {
        const std::int64_t price = ToCents(checks[i].price);
        const std::int64_t minimum = ToCents(checks[i].minimum);
        // A price equal to its minimum passes: 100.00 against 100.00 is accepted, 99.99 is 9999 <
        // 10000 and refused.
        if (price < minimum) {
            c_.prompts.Message(QStringLiteral("O preço %1 da tabela ").arg(i + 1) + label +
                                   QStringLiteral(" não pode ser menor que o preço mínimo: ") +
                                   FormatDecimal(FromCents(price), 2, true) + QStringLiteral(" < ") +
                                   FormatDecimal(FromCents(minimum), 2, true),
                               MessageIcon::Warning);
            return false;
        }
    }
    return true;
}

// Copies the CAT to each Produtos row whose codigo_referencia is this code. A code outside 1000000
// to 4999999 is passed over silently, so a caller need not test the range first.
void RowWriters::PropagateCat(int referenceCode, long double value) {
    if (referenceCode < 1000000 || referenceCode > 4999999) return;
    // A value of 0 is stored as 100; other values go in as given.
    Statement(c_.connection, QStringLiteral("Update produtos set cat = :cat where codigo_referencia = :codigo"))
        .Bind("cat", value == 0 ? 100.0 : D(value))
        .Bind("codigo", referenceCode)
        .Execute();
}

}  // namespace quiravo
