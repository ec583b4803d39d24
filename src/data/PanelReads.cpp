/*
 * Fills plain structs from selects on the caller's connection and keeps no state between calls. A
 * store's history is put together from four reads in turn: sales rows, the arrival summary,
 * earlier arrivals and the promotion groups, the last through the same function that callers can
 * use alone. Where columns are read by position, the select list and the code below it have to
 * change together. The index check queries Firebird's system tables, not the store's data.
 */
#include "data/PanelReads.h"

#include "data/SalesReads.h"
#include "data/Statement.h"

namespace quiravo {

// Products with a code below 5000000 get 0 for Em_Tabela without the subquery being evaluated, so
// their inTable stays false. The select has no ORDER BY, so callers get the rows in whatever order
// the server returns them.
std::vector<GroupRow> ReadPromotionGroups(Connection& connection, int reference) {
    // The family's rows and, for its group rows, whether the promotion table lists them:
    // one statement, not a count per row.
    const Rows rows =
        Statement(
            connection,
            QStringLiteral(
                "select p.Codigo, p.Veldra1, p.Veldra2, p.Veldra3, p.Veldra4, p.Quant1, "
                "p.Quant2, p.Quant3, p.Quant4, p.Estoque_Atual, "
                "iif(p.Codigo >= 5000000, (select count(*) from Tabela t where t.Codigo = "
                "p.Codigo and t.Promocao in ('50000', '60000', '70000', '80000', '90000')), 0) "
                "as Em_Tabela, p.Veldra5, p.Veldra6 from Produtos p "
                "where p.Codigo_Referencia = :Referencia"))
            .Bind("Referencia", reference)
            .Select();
    std::vector<GroupRow> groups;
    for (const Record& row : rows) {
        GroupRow group;
        group.code = row.value(0).toInt();
        // Columns 1 to 4 hold the first four veldra values and 5 to 8 the quantities: i = 2 reads
        // columns 3 and 7.
        for (int i = 0; i < 4; ++i) {
            group.veldra[i] = row.value(1 + i).toDouble();
            group.quant[i] = row.value(5 + i).toInt();
        }
        // The last two veldra values stand at the end of the select, after the stock (9) and the
        // table count (10), so they fall outside the loop's numbering.
        group.veldra[4] = row.value(11).toDouble();
        group.veldra[5] = row.value(12).toDouble();
        group.stock = row.value(9).toDouble();
        group.inTable = row.value(10).toInt() > 0;
        groups.push_back(group);
    }
    return groups;
}

StoreHistory ReadStoreHistory(Connection& connection, int reference, int earlierCode) {
    StoreHistory history;
    // The braces fill Sale by position, so this order must match the order in which its fields are
    // declared.
    for (const SaleRow& row : ReadSalesRows(connection, reference))
        history.sales.push_back({row.date, row.code, row.days, row.payment, row.transfer,
                                 row.quantity, row.value, row.profit});
    // The summary row names a date and a quantity; the join finds the entry that agrees on both,
    // which supplies the remark and the supplier.
    const Rows arrival =
        Statement(
            connection,
            QStringLiteral(
                "select er.data, er.quantidade as quant, e.obs, e.fornecedor, er.estoque_anterior "
                "from entradaresumo er join entradas e on e.codpro = er.id "
                "where er.id = :codigo and e.data = er.data and e.quant = er.quantidade"))
            .Bind("codigo", reference)
            .Select();
    // Without a match hasArrival stays false and the arrival fields keep their defaults. If
    // several entries match, the first one returned is used.
    if (!arrival.empty()) {
        const Record& a = arrival[0];
        history.hasArrival = true;
        history.arrivalDate = a.value("data").toDate();
        history.arrivalQuantity = a.value("quant").toDouble();
        history.stockBefore = a.value("estoque_anterior").toString();
        const QString supplier = a.value("fornecedor").toString().trimmed();
        // A null or blank supplier is empty after trimming, and the remark then takes its place.
        history.arrivalText = supplier.isEmpty() ? a.value("obs").toString().trimmed() : supplier;
    }
    // This read goes by earlierCode, not by the reference. "Newest" means the highest entry id,
    // not the latest date. Assembly entries qualify by their remark alone, whatever their quantity
    // or supplier code.
    const Rows earlier =
        Statement(connection, QStringLiteral("select first 3 e.data, e.quant, e.fornecedor from "
                                             "entradas e where e.codpro = :codigo and "
                                             "((e.obs like 'LAN%' and e.quant > 0 and e.obs not "
                                             "like 'BALAN%O' and e.cod_fornecedor is not null) "
                                             "or e.obs = 'MONTAGEM - ENTRADA') order by e.id desc"))
            .Bind("codigo", earlierCode)
            .Select();
    for (const Record& row : earlier)
        history.earlier.emplace_back(row.value(0).toDate(), row.value(1).toDouble());
    history.groups = ReadPromotionGroups(connection, reference);
    return history;
}

bool HasCleanUpIndex(Connection& connection) {
    // An active index whose first column is Tabela.promocao serves the clean-up's filter.
    const Rows rows =
        Statement(connection,
                  QStringLiteral(
                      "select count(*) from rdb$indices i join rdb$index_segments s on "
                      "s.rdb$index_name = i.rdb$index_name where i.rdb$relation_name = 'TABELA' "
                      "and s.rdb$field_name = 'PROMOCAO' and s.rdb$field_position = 0 "
                      "and coalesce(i.rdb$index_inactive, 0) = 0"))
            .Select();
    // A count without GROUP BY returns one row even when nothing matches, so rows[0] exists.
    return rows[0].value(0).toInt() > 0;
}

}  // namespace quiravo
