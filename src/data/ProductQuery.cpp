/*
 * Runs one joined statement for a product code and copies its row into a ProductRow. The statement
 * text is built once and shared: QueryProduct binds a code to it, and ReadBatchItemsAhead rewrites
 * the same text to fetch many codes at once. Small readers inside QueryProduct turn nulls into
 * plain defaults, with separate flags or empty optionals where a null must stay distinguishable
 * from zero.
 */
#include "data/ProductQuery.h"

#include "data/Statement.h"

namespace quiravo {

const QString& ProductQuerySql() {
    // The five group joins can each match several rows, so "first 1" keeps the result to one. The
    // "+ 0" keeps Firebird from using an index on Codigo there, leaving the lookup to
    // Codigo_Referencia. ReadBatchItemsAhead replaces the "select first 1" line, the "from
    // Produtos p" line and the final where clause by exact text, and each must occur once; after a
    // change to their wording or line breaks products are no longer read ahead.
    static const QString sql = QStringLiteral(R"(
select first 1
  p.Codigo_Referencia, pNR.Nome, pNR.Tipo, pNR.Cor, pNR.Classe, pNR.classe_id, pNR.Filo,
  pNR.Fabricante, pNR.Embalagem, pNR.quant1, pNR.Dolar_Entrada, pNR.Dolar_Entrada_Calculado,
  pNR.cst_icms, pNR.cst_pis, pNR.Estoque_Atual as Estoque, pNR.Origem_Produto as Origem,
  p.Veldra1, p.Veldra2, p.Veldra3, p.Veldra4, p.Veldra5, p.Veldra6,
  p.Caldrea1, p.Caldrea2, p.Caldrea3, p.Caldrea4, p.Custo_Filial, p.despesa, p.custo_Saida,
  iif(coalesce(p.Cat, 0) = 0, 100, p.Cat) as Cat,
  pNR.ipi as Ipi_Saida, pNR.pis as PIS_Saida, pNR.cofins as cofins_Saida,
  coalesce(pNR.Calc_Auto, 'SIM') as Calc_Auto,
  coalesce(n.flag1, 0) as flag1, coalesce(n.flag2, 0) as flag2, coalesce(n.flag3, 0) as flag3,
  coalesce(n.flag4, 0) as flag4, coalesce(n.flag5, 0) as flag5, coalesce(n.flag6, 0) as flag6,
  n.flag_abc as flagAbc,
  coalesce(c.dola_negociado, 0) as dola_negociado, coalesce(c.dola_calculado, 0) as dola_calculado,
  coalesce(c.dola_pago, 0) as dola_pago, coalesce(c.dola_recalculado, 0) as dola_recalculado,
  c.dola_dt_negociado, c.dola_dt_calculado, c.dola_dt_pago, c.dola_dt_recalculado,
  p50.Codigo as cod50, p60.Codigo as cod60, p70.Codigo as cod70, p80.Codigo as cod80,
  p90.Codigo as cod90,
  coalesce(pm.valor, 0) as preco_minimo, coalesce(pm.valor2, 0) as preco_minimo2
from Produtos p
join Produtos pNR on pNR.Codigo = p.Codigo_Referencia
left join Calculo c on c.Codigo = p.Codigo
left join N_Promocao n on n.Produto = p.Codigo_Referencia
left join Produtos p50 on p50.Codigo_Referencia = pNR.Codigo and p50.Codigo + 0 between 5000000 and 5999999
left join Produtos p60 on p60.Codigo_Referencia = pNR.Codigo and p60.Codigo + 0 between 6000000 and 6999999
left join Produtos p70 on p70.Codigo_Referencia = pNR.Codigo and p70.Codigo + 0 between 7000000 and 7999999
left join Produtos p80 on p80.Codigo_Referencia = pNR.Codigo and p80.Codigo + 0 between 8000000 and 8999999
left join Produtos p90 on p90.Codigo_Referencia = pNR.Codigo and p90.Codigo + 0 between 9000000 and 9999999
left join produtos_preco_minimo pm on pm.produto = p.Codigo_Referencia
where p.Codigo = :Codigo)");
    return sql;
}

std::optional<ProductRow> QueryProduct(Connection& connection, int code) {
    // The inner join to pNR means a product whose reference row is missing also comes back as no
    // row.
    const Rows rows = Statement(connection, ProductQuerySql()).Bind("Codigo", code).Select();
    if (rows.empty()) return std::nullopt;
    const Record& r = rows[0];
    // Text is trimmed, so the padding of fixed-width columns never reaches the caller, and null
    // and blank both become an empty string.
    auto text = [&](const char* column) {
        return r.isNull(column) ? QString() : r.value(column).toString().trimmed();
    };
    auto number = [&](const char* column) {
        return r.isNull(column) ? 0.0 : r.value(column).toDouble();
    };
    auto integer = [&](const char* column) {
        return r.isNull(column) ? 0 : r.value(column).toInt();
    };
    auto date = [&](const char* column) -> std::optional<QDate> {
        if (r.isNull(column)) return std::nullopt;
        // Drops the time of day, so a timestamp column and a date column give the same result.
        return r.value(column).toDateTime().date();
    };
    ProductRow p;
    p.referenceCode = integer("Codigo_Referencia");
    p.name = text("Nome");
    p.tipo = text("Tipo");
    p.cor = text("Cor");
    p.classe = text("Classe");
    p.classId = integer("classe_id");
    p.filo = text("Filo");
    p.fabricante = text("Fabricante");
    p.embalagem = integer("Embalagem");
    // integer() has already turned null into 0, so this flag is the only way to tell an unset
    // value from a stored zero; quant1 and origem are handled alike.
    p.embalagemNull = r.isNull("Embalagem");
    p.quant1 = integer("quant1");
    p.quant1Null = r.isNull("quant1");
    p.dolarEntrada = number("Dolar_Entrada");
    p.dolarEntradaCalculado = number("Dolar_Entrada_Calculado");
    p.cstIcms = text("cst_icms");
    p.cstPis = text("cst_pis");
    if (!r.isNull("Estoque")) p.estoque = r.value("Estoque").toDouble();
    p.origem = integer("Origem");
    p.origemNull = r.isNull("Origem");
    // Columns count from 1 and the array from 0: i = 0 reads Veldra1 into veldra[0], i = 5 reads
    // Veldra6 into veldra[5].
    for (int i = 0; i < 6; ++i)
        p.veldra[i] = number(QStringLiteral("Veldra%1").arg(i + 1).toLatin1());
    for (int i = 0; i < 4; ++i)
        p.caldrea[i] = number(QStringLiteral("Caldrea%1").arg(i + 1).toLatin1());
    p.custoFilial = number("Custo_Filial");
    p.despesa = number("despesa");
    p.custoSaida = number("custo_Saida");
    p.cat = number("Cat");
    p.ipiSaida = number("Ipi_Saida");
    p.pisSaida = number("PIS_Saida");
    p.cofinsSaida = number("cofins_Saida");
    p.calcAuto = text("Calc_Auto");
    for (int i = 0; i < 6; ++i)
        p.flags[i] = integer(QStringLiteral("flag%1").arg(i + 1).toLatin1());
    p.flagAbc = text("flagAbc");
    // Without a calculation record the four quotes are 0 through the statement's coalesce, while
    // their dates below stay nullopt.
    p.dolaNegociado = number("dola_negociado");
    p.dolaCalculado = number("dola_calculado");
    p.dolaPago = number("dola_pago");
    p.dolaRecalculado = number("dola_recalculado");
    p.dtNegociado = date("dola_dt_negociado");
    p.dtCalculado = date("dola_dt_calculado");
    p.dtPago = date("dola_dt_pago");
    p.dtRecalculado = date("dola_dt_recalculado");
    // In the order of linkedGroups: index 0 is the code from 5000000 to 5999999, index 4 the one
    // from 9000000 to 9999999, kept as text.
    const char* const groups[] = {"cod50", "cod60", "cod70", "cod80", "cod90"};
    for (int i = 0; i < 5; ++i) p.linkedGroups[i] = text(groups[i]);
    p.minimumCash = number("preco_minimo");
    p.minimumOthers = number("preco_minimo2");
    return p;
}

}  // namespace quiravo
