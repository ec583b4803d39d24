#include "publish/SavePlan.h"

#include <cmath>

#include "core/Decimal.h"
#include "pricing/Margin.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

double D(Real value) { return static_cast<double>(value); }

// The whole number of a percentage cell such as eCAT.
int Whole(Real value) { return static_cast<int>(RoundHalfAwayFromZero(value, 0)); }

// "update T set A = :A, B = :B where K = :K" over the values, the key last.
QString UpdateSql(const QString& table, const std::vector<std::pair<QString, QVariant>>& values,
                  const QString& key) {
    QStringList sets;
    for (const auto& [column, value] : values)
        if (column != key) sets << column + QStringLiteral(" = :") + column;
    return QStringLiteral("update %1 set %2 where %3 = :%3").arg(table, sets.join(QStringLiteral(", ")), key);
}

// "update or insert into T (A, B) values (:A, :B) matching (K)".
QString UpsertSql(const QString& table, const std::vector<std::pair<QString, QVariant>>& values,
                  const QString& key) {
    QStringList names, params;
    for (const auto& [column, value] : values) {
        names << column;
        params << QLatin1Char(':') + column;
    }
    return QStringLiteral("update or insert into %1 (%2) values (%3) matching (%4)")
        .arg(table, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), key);
}

QString Step(const QString& table, int key) { return QStringLiteral("gravando %1 %2").arg(table).arg(key); }

}  // namespace

long double ExpensePercentForGroup(const QString& group, const ProductKinds& kinds) {
    struct Row {
        const char* group;
        Real ordinary, usedBike, special;
    };
    static constexpr Row kRows[] = {{"NORMAL", 17, 10, 15}, {"50000", 13, 10, 10}, {"60000", 14, 10, 12},
                                    {"70000", 15, 10, 13},  {"80000", 16, 10, 13}, {"90000", 17, 10, 14}};
    for (const Row& row : kRows) {
        if (group != QLatin1String(row.group)) continue;
        // Special goods win over the used bike.
        if (IsSpecialGoods(kinds)) return row.special;
        if (kinds.usedBike) return row.usedBike;
        return row.ordinary;
    }
    return 0;
}

long double PromotionCostForPrice(const QString& group, long double price, const SheetValues& s,
                                  const ProductKinds& kinds) {
    Real f = 1;
    if (s.eCAT < 100) {
        // A row priced 0 has no invoice share to scale by: its taxes count in full.
        if (s.ePedido == s.eNF)
            f = 0.5L;
        else if (price != 0)
            f = s.eNF * 1.4L / price;
    }
    const Real ipi = s.vIPI_Saida > 0 ? s.vIPI_Saida * f : 0;
    Real icms = s.eICMS_Saida > 0 ? price * s.eICMS_Saida * 0.01L : 0;
    if (icms > 0) icms = icms * f - s.vICMS_Entrada;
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
    const Real expenses = price * ExpensePercentForGroup(group, kinds) * 0.01L;
    const Real social = s.ePREVIDENCIA > 0 ? price * s.ePREVIDENCIA * 0.01L * f : 0;
    return s.eValorFabrica + expenses + social + irpj + csll + ipi + icms + pis + cofins;
}

std::optional<QString> MinimumPriceRefusal(const QString& label, const Prices4& prices,
                                           long double m1, long double m2) {
    if (m1 == 0 && m2 == 0) return std::nullopt;
    if (m2 == 0) m2 = m1;
    const Real minimums[] = {m1, m2, m2, m2};
    // Compared in cents, as the prices are shown.
    for (int i = 0; i < 4; ++i) {
        const Real price = RoundHalfAwayFromZero(prices[i], 2);
        const Real minimum = RoundHalfAwayFromZero(minimums[i], 2);
        if (price < minimum)
            return QStringLiteral("O preço %1 da tabela ").arg(i + 1) + label +
                   QStringLiteral(" não pode ser menor que o preço mínimo: ") + FormatDecimal(price, 2, true) +
                   QStringLiteral(" < ") + FormatDecimal(minimum, 2, true);
    }
    return std::nullopt;
}

PlannedStatement ProductPricesStatement(const RowInputs& in, int code, const Quantities& q,
                                        const Prices6& p, long double cost) {
    const SheetValues& s = in.sheet;
    const ProductCode product(code);
    std::vector<std::pair<QString, QVariant>> v;
    for (int i = 0; i < 6; ++i) v.emplace_back(QStringLiteral("Veldra%1").arg(i + 1), D(p[i]));
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("Caldrea%1").arg(i + 1), D(s.outOfState[i]));
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("VeldraAnt%1").arg(i + 1), D(s.current[i]));
    v.emplace_back(QStringLiteral("Cat"), Whole(s.eCAT));
    v.emplace_back(QStringLiteral("Custo_Filial"), D(s.eFilial));
    v.emplace_back(QStringLiteral("Custo_Saida"), D(cost));
    v.emplace_back(QStringLiteral("Despesa"), D(ExpensePercentForGroup(product.WriteLabel(), in.product.kinds)));
    v.emplace_back(QStringLiteral("Preco_Fabrica"), D(s.eValorFabrica));
    v.emplace_back(QStringLiteral("Desconto"), 0.0);
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("Quant%1").arg(i + 1), q[i]);
    v.emplace_back(QStringLiteral("Comissao"), ProductCommission(code, in.product.nome, in.product.classe));
    v.emplace_back(QStringLiteral("Dolar_Entrada"), D(s.eDolarEntrada));
    v.emplace_back(QStringLiteral("Dolar_Entrada_Calculado"), D(s.eDolarEntradaCalculado));
    // Named and never bound: every save leaves them null.
    v.emplace_back(QStringLiteral("OBS"), QVariant());
    v.emplace_back(QStringLiteral("Site"), QVariant());
    v.emplace_back(QStringLiteral("Codigo"), code);
    PlannedStatement st;
    st.table = QStringLiteral("Produtos");
    st.key = code;
    st.step = Step(st.table, code);
    st.sql = UpdateSql(st.table, v, QStringLiteral("Codigo"));
    st.values = std::move(v);
    return st;
}

std::optional<PlannedStatement> CalculationRecordStatement(const RowInputs& in, int code,
                                                           const QString& group,
                                                           const Prices6& p, long double cost) {
    if (code == 0) return std::nullopt;
    const SheetValues& s = in.sheet;
    // Half up to 4 decimals: the whole part of value / 0.0001 + 0.5, times 0.0001.
    const double cofinsSaida = D(std::trunc(s.vCofins_Saida / 0.0001L + 0.5L) * 0.0001L);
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
        {QStringLiteral("CAT"), Whole(s.eCAT)},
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
        {QStringLiteral("arquivo"), in.batchCalculation ? in.batchFileName : QString("")},
    };
    static const char* const kRates[] = {"dola_negociado", "dola_calculado", "dola_pago", "dola_recalculado"};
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

PlannedStatement PromotionRowStatement(const RowInputs& in, int code, const Quantities& q,
                                       const Prices4& p, const QString& group) {
    PlannedStatement st;
    st.table = QStringLiteral("Tabela");
    st.key = code;
    st.step = Step(st.table, code);
    bool ok = false;
    const QString caption = in.product.referenceCaption.trimmed();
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

std::optional<PlannedStatement> PropagateCatStatement(int referenceCode, long double value) {
    if (!ProductCode(referenceCode).IsReference()) return std::nullopt;
    PlannedStatement st;
    st.table = QStringLiteral("produtos");
    st.key = referenceCode;
    st.step = QStringLiteral("gravando o CAT da família %1").arg(referenceCode);
    st.sql = QStringLiteral("Update produtos set cat = :cat where codigo_referencia = :codigo");
    st.values = {{QStringLiteral("cat"), value == 0 ? 100.0 : D(value)}, {QStringLiteral("codigo"), referenceCode}};
    return st;
}

SavePlan PlanSave(const SaveInputs& in) {
    SavePlan plan;
    const ProductCode code = in.code;
    const CodeGroup group = code.Group();
    const SheetValues& s = in.rows.sheet;
    const ProductKinds& kinds = in.rows.product.kinds;

    if (!in.canCalc50000 && group == CodeGroup::G50000) {
        plan.refusal = SaveRefusal{QString(), QStringLiteral("Usuário não tem permissão para calcular essa tabela"),
                                   MessageIcon::Information, QStringLiteral("eCodigo"), false};
        return plan;
    }
    if (!in.saveEnabled) {
        plan.inactive = true;
        return plan;
    }

    enum { k50, k60, k70, k80, k90 };
    std::array<bool, 5> linked{};
    for (int i = 0; i < 5; ++i) {
        linked[i] = in.linkedGroups[i].size() == 7;
        plan.zeroLinks[i] = !linked[i];
    }

    if (code.Value() == 7000000 || code.Value() == 9000000) {
        plan.refusal = SaveRefusal{
            QStringLiteral("Erro...... "),
            QStringLiteral("Código de tabela inexistentes....\rTabelas promocionais 70000 e 90000 não existem mais"),
            MessageIcon::Error, QStringLiteral("eCodigo"), false};
        return plan;
    }

    const Prices6& v = s.calculated;
    const Real v1 = v[0];
    const bool special = IsSpecialGoods(kinds);
    const Real counter = in.bicycleStore ? 1.13L : 1.08L;
    const bool normal = group == CodeGroup::Normal;
    auto snap = [&](Real value, Real floor) { return in.snap ? in.snap(value, floor) : value; };
    auto cost = [&](const char* label, Real p1) {
        plan.locksExpenses = true;
        return PromotionCostForPrice(QString::fromLatin1(label), p1, s, kinds);
    };

    struct RowSet {
        Prices6 prices{};
        Real cost = 0;
        Prices4 First4() const { return {prices[0], prices[1], prices[2], prices[3]}; }
    };
    auto derive50 = [&] {
        RowSet set;
        const Real b = v1 - v1 * 0.07L;
        auto& p = set.prices;
        p[0] = snap(b - b * 0.03L, 0);
        p[1] = snap(p[0] / (special ? 0.99L : 0.97L), p[0]);
        p[2] = snap(p[1] / (special ? 0.985L : 0.975L), p[1]);
        p[3] = snap(p[1] / (special ? 0.98L : 0.95L), p[2]);  // from price 2, not 3
        p[4] = snap(p[3] * 1.03L, p[3]);
        p[5] = snap(p[3] * counter, p[3]);
        set.cost = cost("50000", p[0]);
        return set;
    };
    auto derive70 = [&](Real floor) {
        RowSet set;
        auto& p = set.prices;
        p[0] = snap(v1 - v1 * 0.07L, floor);
        p[1] = snap(p[0] * 1.01L, p[0]);
        p[2] = snap(p[1] * 1.01L, p[1]);
        p[3] = snap(p[2] * 1.01L, p[2]);
        p[4] = snap(p[3] * 1.03L, p[3]);
        p[5] = snap(p[3] * counter, p[4]);
        set.cost = cost("70000", p[0]);
        return set;
    };
    auto sixty = [&] { return snap(0.99L * (v1 - v1 * 0.07L), 0); };
    Real floor70 = 0;

    // Minimum prices, before anything is written. With "Preço Mínimo" unchecked every check
    // passes, but the derived rows are worked out all the same (the 70000 floor among them).
    if (!in.batchActive && (in.minimumCash > 0 || in.minimumOthers > 0)) {
        auto refuse = [&](const QString& label, const Prices4& prices) {
            if (!in.minimumPriceBox) return false;
            if (auto text = MinimumPriceRefusal(label, prices, in.minimumCash, in.minimumOthers)) {
                plan.refusal = SaveRefusal{QString(), *text, MessageIcon::Warning, QString(), false};
                return true;
            }
            return false;
        };
        if (refuse(code.MessageLabel(), {v[0], v[1], v[2], v[3]})) return plan;
        if (normal && linked[k50] && refuse(GroupMessageLabel(k50), derive50().First4())) return plan;
        if (normal && linked[k70]) {
            floor70 = sixty();
            if (refuse(GroupMessageLabel(k70), derive70(floor70).First4())) return plan;
        }
    }

    if (s.eLucro <= 0 && !in.canSaveNegative) {
        plan.refusal = SaveRefusal{QString(),
                                   QStringLiteral("Usuário não tem permissão para gravar cálculo com lucro negativo."),
                                   MessageIcon::Warning, QStringLiteral("VlCalculado2"), true};
        return plan;
    }

    const RowInputs& rows = in.rows;
    auto add = [&](std::optional<PlannedStatement> st) {
        if (st) plan.statements.push_back(std::move(*st));
    };
    auto write = [&](int row, const char* label, const Quantities& q, const RowSet& set) {
        add(ProductPricesStatement(rows, row, q, set.prices, set.cost));
        add(CalculationRecordStatement(rows, row, QString::fromLatin1(label), set.prices, set.cost));
        plan.locksExpenses = true;
    };

    if (!in.catAsLoaded || s.eCAT != static_cast<Real>(*in.catAsLoaded))
        add(PropagateCatStatement(ProductCode::FromText(rows.product.referenceCaption).Value(), s.eCAT));

    RowSet sheetSet;
    sheetSet.prices = v;
    sheetSet.cost = s.eCusto;
    auto rowCode = [&](int group) { return ProductCode::FromText(in.linkedGroups[group]).Value(); };

    if (normal) {
        const int q = in.maximumQuantity;
        write(code.Value(), "NORMAL", {q, q, q, q}, sheetSet);
    }

    if ((normal && linked[k50]) || group == CodeGroup::G50000) {
        const RowSet set = normal ? derive50() : sheetSet;
        const Quantities q{in.eQde501, in.eQde502, in.eQde503, in.eQde503};
        write(rowCode(k50), "50000", q, set);
        if (in.pricesDefinedByBatch) {
            bool ok = false;
            const int strict = in.linkedGroups[k50].trimmed().toInt(&ok);
            PlannedStatement st = PromotionRowStatement(rows, strict, q, set.First4(), QStringLiteral("50000"));
            if (!ok) st.error = QStringLiteral("'%1' não é um código de produto válido").arg(in.linkedGroups[k50]);
            add(std::move(st));
        }
        // The 80000 row mirrors the 50000 prices, with the 70000 expenses.
        RowSet mirror = set;
        mirror.cost = cost("70000", set.prices[0]);
        write(rowCode(k80), "80000", {in.eQde80, in.eQde80, in.eQde80, in.eQde80}, mirror);
    }

    if ((normal && linked[k60]) || group == CodeGroup::G60000) {
        const Real x = sixty();
        RowSet set;
        set.prices.fill(x);
        set.cost = cost("60000", x);
        floor70 = x;
        write(rowCode(k60), "60000", {in.eQde60, in.eQde60, in.eQde60, in.eQde60}, set);
    }

    if ((normal && linked[k70]) || group == CodeGroup::G70000) {
        const int row = rowCode(k70);
        const RowSet set = derive70(floor70);
        const Quantities q{in.eQde701, in.eQde702, in.eQde703, in.eQde704};
        write(row, "70000", q, set);
        if (in.pricesDefinedByBatch || in.promotionsSim)
            add(PromotionRowStatement(rows, row, q, set.First4(), QStringLiteral("70000")));
    }

    if ((normal && linked[k90]) || group == CodeGroup::G90000) {
        RowSet set;
        auto& p = set.prices;
        p[0] = snap(v[0], 0);
        for (int i = 1; i < 6; ++i) p[i] = snap(v[i], p[i - 1]);
        set.cost = cost("90000", p[0]);
        write(rowCode(k90), "90000", {1, 1, 1, 1}, set);
    }

    PlannedStatement cleanUp;
    cleanUp.table = QStringLiteral("Tabela");
    cleanUp.step = QStringLiteral("retirando as tabelas 90000 das promoções");
    cleanUp.status = QStringLiteral("Retirando as tabelas 90000 das Promoções");
    cleanUp.sql = in.store == QLatin1String("CVR-1")
                      ? QStringLiteral("Delete From Tabela Where promocao in ('NULO') ")
                      : QStringLiteral("Delete From Tabela Where promocao in ('90000', 'NULO') ");
    plan.statements.push_back(std::move(cleanUp));
    plan.outOfStateStore = in.store == QLatin1String("SERTAVOA");
    return plan;
}

}  // namespace quiravo
