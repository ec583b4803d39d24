/*
 * Plans the writes of a save without touching a connection: the sheet's values, the prices and the
 * loaded product become SQL text with named values for Produtos, Calculo and Tabela. The row
 * builders gather column and value pairs, have UpdateSql or UpsertSql derive the text from them,
 * then move the pairs into a PlannedStatement; PropagateCatStatement spells out its own SQL.
 * MinimumPriceRefusal judges prices before they are accepted, while TextTooLongForColumn reads
 * finished statements, so it belongs after the builders and before anything runs. The functions
 * share no state beyond constant tables.
 */
#include "publish/RowStatements.h"

#include <cmath>

#include "core/Decimal.h"
#include "pricing/Margin.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

// The sheet calculates in long double; the statements carry double, so amounts are narrowed here,
// at the last moment.
double D(Real value) {
    return static_cast<double>(value);
}

// "update T set A = :A, B = :B where K = :K" over the values, the key last.
QString UpdateSql(const QString& table, const std::vector<std::pair<QString, QVariant>>& values,
                  const QString& key) {
    QStringList sets;
    // The key stays out of the set list but must be among the values, since the where clause names
    // it as a parameter too. The comparison is case-sensitive, so the key has to be spelled as in
    // the values: Veldra1 and Codigo give "set Veldra1 = :Veldra1 where Codigo = :Codigo".
    for (const auto& [column, value] : values)
        if (column != key) sets << column + QStringLiteral(" = :") + column;
    return QStringLiteral("update %1 set %2 where %3 = :%3")
        .arg(table, sets.join(QStringLiteral(", ")), key);
}

// "update or insert into T (A, B) values (:A, :B) matching (K)".
QString UpsertSql(const QString& table, const std::vector<std::pair<QString, QVariant>>& values,
                  const QString& key) {
    // Both lists grow in the same pass, so each column keeps its own parameter. The key is
    // included like the rest: a row inserted for want of a match needs it.
    QStringList names, params;
    for (const auto& [column, value] : values) {
        names << column;
        params << QLatin1Char(':') + column;
    }
    return QStringLiteral("update or insert into %1 (%2) values (%3) matching (%4)")
        .arg(table, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), key);
}

QString Step(const QString& table, int key) {
    return QStringLiteral("gravando %1 %2").arg(table).arg(key);
}

// The size is held against QString::size(), so it counts UTF-16 units, not bytes.
struct TextColumn {
    const char* table;
    const char* column;
    int size;
};
// The text columns of the three tables, as db/store.sql declares them (a test holds them
// against the server's own description of a store database).
constexpr TextColumn kTextColumns[] = {
    {"Produtos", "nome", 120},   {"Produtos", "tipo", 40},       {"Produtos", "cor", 40},
    {"Produtos", "classe", 60},  {"Produtos", "filo", 10},       {"Produtos", "fabricante", 60},
    {"Produtos", "unidade", 6},  {"Produtos", "ean", 20},        {"Produtos", "cest", 10},
    {"Produtos", "ncm", 10},     {"Produtos", "tabela", 2},      {"Produtos", "cst_icms", 3},
    {"Produtos", "cst_ipi", 3},  {"Produtos", "cst_pis", 3},     {"Produtos", "cst_cofins", 3},
    {"Produtos", "obs", 400},    {"Produtos", "novidades", 20},  {"Produtos", "calc_auto", 3},
    {"Produtos", "site", 1},     {"Calculo", "loja", 20},        {"Calculo", "usuario", 31},
    {"Calculo", "lancado", 3},   {"Calculo", "novo_calculo", 1}, {"Calculo", "calculo_lote", 1},
    {"Calculo", "arquivo", 255}, {"Tabela", "promocao", 10},     {"Tabela", "loja", 20},
    {"Tabela", "classe", 60},    {"Tabela", "nome", 120},        {"Tabela", "filo", 10},
    {"Tabela", "titulo", 40},
};

// The spreadsheet of a batch as its column keeps it: the end of a longer path, where the
// file's own name is; an empty text (never null) outside a batch or without a spreadsheet.
QString BatchFileColumnText(const RowInputs& in) {
    if (!in.batchCalculation || in.batchFileName.isEmpty()) return QStringLiteral("");
    // A path of 300 characters loses its first 45. The limit comes from the Calculo/arquivo entry
    // of kTextColumns; without that entry the size would be 0 and right(0) would store an empty
    // text.
    return in.batchFileName.right(
        TextColumnSize(QStringLiteral("Calculo"), QStringLiteral("arquivo")));
}

}  // namespace

// Returns 0 for a column the table does not list, which callers read as "no known limit". Case is
// ignored because the statements mix spellings, such as "Produtos" and "produtos".
int TextColumnSize(const QString& table, const QString& column) {
    for (const TextColumn& text : kTextColumns)
        if (table.compare(QLatin1String(text.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(text.column), Qt::CaseInsensitive) == 0)
            return text.size;
    return 0;
}

// Reports the first text that does not fit and stops there. It must run before any of the
// statements is executed, since its message tells the user that nothing was saved.
std::optional<QString> TextTooLongForColumn(const std::vector<PlannedStatement>& statements) {
    for (const PlannedStatement& statement : statements)
        for (const auto& [column, value] : statement.values) {
            // Numbers, dates and the unbound nulls have no text length to check.
            if (value.typeId() != QMetaType::QString) continue;
            const int size = TextColumnSize(statement.table, column);
            const int length = static_cast<int>(value.toString().size());
            // A text that exactly fills the column passes: 120 characters fit Produtos.nome, 121
            // are refused.
            if (size > 0 && length > size)
                return QStringLiteral(
                           "O texto de %1.%2 do código %3 tem %4 caracteres e a coluna guarda "
                           "no máximo %5: nada foi gravado.")
                    .arg(statement.table, column)
                    .arg(statement.key)
                    .arg(length)
                    .arg(size);
        }
    return std::nullopt;
}

// The result is a percentage of the price, picked by group and then by kind of goods. The group
// must match a row's text exactly; otherwise the result is 0 and a cost built on it contains no
// expenses.
long double ExpensePercentForGroup(const QString& group, const ProductKinds& kinds) {
    struct Row {
        const char* group;
        Real ordinary, usedBike, special;
    };
    static constexpr Row kRows[] = {{"NORMAL", 17, 10, 15}, {"50000", 13, 10, 10},
                                    {"60000", 14, 10, 12},  {"70000", 15, 10, 13},
                                    {"80000", 16, 10, 13},  {"90000", 17, 10, 14}};
    for (const Row& row : kRows) {
        if (group != QLatin1String(row.group)) continue;
        // Special goods win over the used bike.
        if (IsSpecialGoods(kinds)) return row.special;
        if (kinds.usedBike) return row.usedBike;
        return row.ordinary;
    }
    return 0;
}

// Rebuilds the outgoing cost for one given price: the factory value plus expenses, taxes and
// social charge, less the entry credits. Rates are applied to that price, while IPI comes in as
// the amount already on the sheet. The sum is returned unrounded.
long double PromotionCostForPrice(const QString& group, long double price, const SheetValues& s,
                                  const ProductKinds& kinds) {
    // f is the part of the taxes that counts, full from an eCAT of 100 up. Below that it is one
    // half when order and invoice agree to the cent; otherwise it follows the invoice: eNF 100 at
    // a price of 200 gives 100 * 1.4 / 200 = 0.7.
    Real f = 1;
    if (s.eCAT < 100) {
        // A row priced 0 has no invoice share to scale by: its taxes count in full.
        if (ToCents(s.ePedido) == ToCents(s.eNF))
            f = 0.5L;
        else if (ToCents(price) != 0)
            f = s.eNF * 1.4L / price;
    }
    const Real ipi = s.vIPI_Saida > 0 ? s.vIPI_Saida * f : 0;
    Real icms = s.eICMS_Saida > 0 ? price * s.eICMS_Saida * 0.01L : 0;
    // The credit comes off after the scaling, and just when there is output tax to set it against.
    // With a price of 200, a rate of 18, f at 0.7 and a credit of 7: 36 * 0.7 - 7 = 18.20.
    if (icms > 0) icms = icms * f - s.vICMS_Entrada;
    // PIS and Cofins follow one pattern: without an output rate the tax is 0 and the entry credit
    // is ignored too; with one, a positive credit is taken off the scaled tax.
    auto share = [&](Real rate, Real entry) {
        if (rate <= 0) return Real(0);
        Real value = price * rate * 0.01L * f;
        if (entry > 0) value -= entry;
        return value;
    };
    const Real pis = share(s.ePIS_Saida, s.vPIS_Entrada);
    const Real cofins = share(s.eCofins_Saida, s.vCofins_Entrada);
    const Real irpj = s.eIRPJ > 0 ? price * s.eIRPJ * 0.01L * f : 0;
    const Real csll = s.eCSLL > 0 ? price * s.eCSLL * 0.01L * f : 0;
    // Expenses are charged on the whole price; f scales the taxes and the social charge but not
    // them.
    const Real expenses = price * ExpensePercentForGroup(group, kinds) * 0.01L;
    const Real social = s.ePREVIDENCIA > 0 ? price * s.ePREVIDENCIA * 0.01L * f : 0;
    return s.eValorFabrica + expenses + social + irpj + csll + ipi + icms + pis + cofins;
}

// Holds price 1 against m1 and prices 2 to 4 against m2. The first price that falls short makes
// the message; a price equal to its minimum passes.
std::optional<QString> MinimumPriceRefusal(const QString& label, const Prices4& prices,
                                           long double m1, long double m2) {
    // Two zeros mean that the product has no minimum. A zero m2 alone takes over m1, so 100 and 0
    // demand 100 of all four prices.
    if (ToCents(m1) == 0 && ToCents(m2) == 0) return std::nullopt;
    if (ToCents(m2) == 0) m2 = m1;
    const Real minimums[] = {m1, m2, m2, m2};
    // Compared in cents, as the prices are shown.
    for (int i = 0; i < 4; ++i) {
        const std::int64_t price = ToCents(prices[i]);
        const std::int64_t minimum = ToCents(minimums[i]);
        if (price < minimum)
            return QStringLiteral("O preço %1 da tabela ").arg(i + 1) + label +
                   QStringLiteral(" não pode ser menor que o preço mínimo: ") +
                   FormatDecimal(FromCents(price), 2, true) + QStringLiteral(" < ") +
                   FormatDecimal(FromCents(minimum), 2, true);
    }
    return std::nullopt;
}

// Updates the product's own row: the new prices go to the Veldra columns, the prices the sheet
// shows as current to VeldraAnt, and Desconto is set back to 0. Code 0 stands for no product and
// yields no statement.
std::optional<PlannedStatement> ProductPricesStatement(const RowInputs& in, int code,
                                                       const Quantities& q, const Prices6& p,
                                                       long double cost) {
    if (code == 0) return std::nullopt;
    const SheetValues& s = in.sheet;
    const ProductCode product(code);
    std::vector<std::pair<QString, QVariant>> v;
    for (int i = 0; i < 6; ++i) v.emplace_back(QStringLiteral("Veldra%1").arg(i + 1), D(p[i]));
    for (int i = 0; i < 4; ++i)
        v.emplace_back(QStringLiteral("Caldrea%1").arg(i + 1), D(s.outOfState[i]));
    for (int i = 0; i < 4; ++i)
        v.emplace_back(QStringLiteral("VeldraAnt%1").arg(i + 1), D(s.current[i]));
    v.emplace_back(QStringLiteral("Cat"), StoredInteger(s.eCAT, QStringLiteral("eCAT"), false));
    v.emplace_back(QStringLiteral("Custo_Filial"), D(s.eFilial));
    v.emplace_back(QStringLiteral("Custo_Saida"), D(cost));
    v.emplace_back(QStringLiteral("Despesa"),
                   D(ExpensePercentForGroup(product.WriteLabel(), in.product.kinds)));
    v.emplace_back(QStringLiteral("Preco_Fabrica"), D(s.eValorFabrica));
    v.emplace_back(QStringLiteral("Desconto"), 0.0);
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("Quant%1").arg(i + 1), q[i]);
    v.emplace_back(QStringLiteral("Comissao"),
                   ProductCommission(code, in.product.nome, in.product.classe));
    v.emplace_back(QStringLiteral("Dolar_Entrada"), D(s.eDolarEntrada));
    v.emplace_back(QStringLiteral("Dolar_Entrada_Calculado"), D(s.eDolarEntradaCalculado));
    // Named and never bound: every save leaves them null.
    v.emplace_back(QStringLiteral("OBS"), QVariant());
    v.emplace_back(QStringLiteral("Site"), QVariant());
    // Coming last, the key keeps the values in the order of the placeholders, where it closes the
    // where clause.
    v.emplace_back(QStringLiteral("Codigo"), code);
    PlannedStatement st;
    st.table = QStringLiteral("Produtos");
    st.key = code;
    st.step = Step(st.table, code);
    // The SQL has to be built before the move below, which takes the pairs out of v.
    st.sql = UpdateSql(st.table, v, QStringLiteral("Codigo"));
    st.values = std::move(v);
    return st;
}

// Upserts on Codigo, so a code that already has a row gets it overwritten. Lucro is worked out
// here from the cost and p[0], which keeps it in step with the Custo_Saida and Vlr_AVista of the
// same row.
std::optional<PlannedStatement> CalculationRecordStatement(const RowInputs& in, int code,
                                                           const QString& group, const Prices6& p,
                                                           long double cost) {
    if (code == 0) return std::nullopt;
    // Check the source field before relying on a column's name: Pis_Saida and Cofins_Saida take
    // the v fields while ICM_Saida and IPI_Saida take the e fields, Vlr_PIS and Vlr_Cofins hold
    // the entry side, and Vlr_Financeiro holds vSubstituicao.
    const SheetValues& s = in.sheet;
    // Half up to 4 decimals: the whole part of value / 0.0001 + 0.5, times 0.0001.
    const double cofinsSaida = D(std::trunc(s.vCofins_Saida / 0.0001L + 0.5L) * 0.0001L);
    // Stands in for the four quote dates when the sheet does not show the dollar quotes; their
    // rates are then written as 0.
    const QDateTime noQuote(QDate(1900, 1, 1), QTime(0, 0));
    std::vector<std::pair<QString, QVariant>> v = {
        {QStringLiteral("Codigo"), code},
        {QStringLiteral("Loja"), QStringLiteral("DORNAVA")},
        {QStringLiteral("Data"), QDateTime(in.now.date(), QTime(0, 0))},
        {QStringLiteral("Hora"), in.now.time()},
        {QStringLiteral("Usuario"), in.userName},
        {QStringLiteral("Dt_Entrada"), s.entryDate},
        {QStringLiteral("Nota_Fiscal"), D(s.eNF)},
        {QStringLiteral("Pedido"), D(s.ePedido)},
        {QStringLiteral("IPI"), D(s.eIPI_Entrada)},
        {QStringLiteral("Frete"), D(s.eFrete)},
        {QStringLiteral("ICM_Entrada"), D(s.eICMS_Entrada)},
        {QStringLiteral("Substituicao"), D(s.eSubstituicao)},
        {QStringLiteral("Pis"), D(s.ePIS_Entrada)},
        {QStringLiteral("Cofins"), D(s.eCofins_Entrada)},
        {QStringLiteral("Vlr_IPI"), D(s.vIPI_Entrada)},
        {QStringLiteral("Vlr_Frete"), D(s.vFrete)},
        {QStringLiteral("Vlr_ICME"), D(s.vICMS_Entrada)},
        {QStringLiteral("CAT"), StoredInteger(s.eCAT, QStringLiteral("eCAT"), false)},
        {QStringLiteral("ICM_Saida"), D(s.eICMS_Saida)},
        {QStringLiteral("IPI_Saida"), D(s.eIPI_Saida)},
        {QStringLiteral("Pis_Saida"), D(s.vPIS_Saida)},
        {QStringLiteral("Cofins_Saida"), cofinsSaida},
        {QStringLiteral("Vlr_ICMS"), D(s.vICMS_Saida)},
        {QStringLiteral("Vlr_PIS"), D(s.vPIS_Entrada)},
        {QStringLiteral("Vlr_Cofins"), D(s.vCofins_Entrada)},
        {QStringLiteral("Vlr_IPI_Saida"), D(s.vIPI_Saida)},
        {QStringLiteral("Vlr_Filial"), D(s.eFilial)},
        {QStringLiteral("Vlr_Financeiro"), D(s.vSubstituicao)},
        {QStringLiteral("Valor_Fabrica"), D(s.eValorFabrica)},
        {QStringLiteral("Despesa"), D(ExpensePercentForGroup(group, in.product.kinds))},
        {QStringLiteral("Custo_Saida"), D(cost)},
        {QStringLiteral("Lucro"), D(MarginPercent(cost, p[0]))},
        {QStringLiteral("Vlr_AVista"), D(p[0])},
        {QStringLiteral("Vlr_30dd"), D(p[1])},
        {QStringLiteral("Vlr_3060dd"), D(p[2])},
        {QStringLiteral("Vlr_306090dd"), D(p[3])},
        {QStringLiteral("Vlr_BALCAO1"), D(p[4])},
        {QStringLiteral("Vlr_BALCAO2"), D(p[5])},
        {QStringLiteral("Lancado"), QStringLiteral("SIM")},
        {QStringLiteral("novo_calculo"), QStringLiteral("S")},
        {QStringLiteral("calculo_lote"), in.batchCalculation ? QStringLiteral("S") : QString("")},
        {QStringLiteral("arquivo"), BatchFileColumnText(in)},
    };
    // The order here, in kDates and in the sheet's quotes and quoteDates must stay the same: one
    // index pairs a column with its value.
    static const char* const kRates[] = {"dola_negociado", "dola_calculado", "dola_pago",
                                         "dola_recalculado"};
    static const char* const kDates[] = {"dola_dt_negociado", "dola_dt_calculado", "dola_dt_pago",
                                         "dola_dt_recalculado"};
    for (int i = 0; i < 4; ++i)
        v.emplace_back(QString::fromLatin1(kRates[i]), s.quotesVisible ? D(s.quotes[i]) : 0.0);
    for (int i = 0; i < 4; ++i)
        v.emplace_back(QString::fromLatin1(kDates[i]), s.quotesVisible ? s.quoteDates[i] : noQuote);
    PlannedStatement st;
    st.table = QStringLiteral("Calculo");
    st.key = code;
    st.step = Step(st.table, code);
    st.sql = UpsertSql(st.table, v, QStringLiteral("Codigo"));
    st.values = std::move(v);
    return st;
}

// Returns a statement even when it cannot build one: error is then set while sql and values stay
// empty, so the caller must look at error before running it.
PlannedStatement PromotionRowStatement(const RowInputs& in, int code, const Quantities& q,
                                       const Prices4& p, const QString& group) {
    PlannedStatement st;
    st.table = QStringLiteral("Tabela");
    st.key = code;
    st.step = Step(st.table, code);
    bool ok = false;
    const QString caption = in.product.referenceCaption.trimmed();
    // The whole trimmed caption has to be a number: an empty one or "12a" ends in the error.
    const int reference = caption.toInt(&ok);
    if (!ok) {
        st.error = QStringLiteral("'%1' não é um código de referência válido").arg(caption);
        return st;
    }
    std::vector<std::pair<QString, QVariant>> v = {
        {QStringLiteral("codigo"), code},
        {QStringLiteral("codref"), reference},
        {QStringLiteral("promocao"), group},
        {QStringLiteral("loja"), QStringLiteral("DORNAVA")},
    };
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("valor%1").arg(i + 1), D(p[i]));
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("quant%1").arg(i + 1), q[i]);
    v.emplace_back(QStringLiteral("classe"), in.product.classe);
    v.emplace_back(QStringLiteral("nome"), in.product.nome);
    v.emplace_back(QStringLiteral("filo"), in.product.line);
    st.sql = UpsertSql(st.table, v, QStringLiteral("codigo"));
    st.values = std::move(v);
    return st;
}

// One statement sets the CAT of every product that carries this reference code. A code that is no
// reference yields nothing, so a single product's save does not reach others.
std::optional<PlannedStatement> PropagateCatStatement(int referenceCode, long double value) {
    if (!ProductCode(referenceCode).IsReference()) return std::nullopt;
    PlannedStatement st;
    st.table = QStringLiteral("produtos");
    st.key = referenceCode;
    st.step = QStringLiteral("gravando o CAT da família %1").arg(referenceCode);
    // Written out because the filter column, codigo_referencia, differs from its parameter,
    // codigo; UpdateSql uses one name for both.
    st.sql = QStringLiteral("Update produtos set cat = :cat where codigo_referencia = :codigo");
    // A CAT of 0 is stored as 100, the value from which PromotionCostForPrice counts taxes in
    // full; 40 stays 40.
    st.values = {{QStringLiteral("cat"), value == 0 ? 100.0 : D(value)},
                 {QStringLiteral("codigo"), referenceCode}};
    return st;
}

}  // namespace quiravo
