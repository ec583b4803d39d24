/*
 * Describes the ERP tables as typed column lists and builds from them the SQL that writes and
 * reads their rows. A write takes a Row of named values, checks the names against the TableSpec,
 * converts each value to its column's type and binds it to a parameter named after the column. A
 * read goes the other way: SelectRows fetches the listed columns by position and returns Rows of
 * typed values, from which the Read functions at the end fill small structs. Values enter the SQL
 * only as bound parameters, while table and column names come from the specs.
 */
#include "data/ErpTables.h"

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/Statement.h"

namespace quiravo {
namespace {

using T = ColumnType;

// The order here is the order of the select list and of the columns in generated writes, and
// SelectRows relies on it to match values by position. The spelling goes into the SQL as written,
// while lookups ignore case. A column added here is selected by each SelectRows on the table, so
// it must exist in every database read that way.
constexpr ColumnSpec kProdutos[] = {
    {"Codigo", T::Integer},
    {"Codigo_Referencia", T::Integer},
    {"Nome", T::Text},
    {"Tipo", T::Text},
    {"Cor", T::Text},
    {"Cor_id", T::Integer},
    {"Classe", T::Text},
    {"classe_id", T::Integer},
    {"Filo", T::Text},
    {"Fabricante", T::Text},
    {"Fabricante_id", T::Integer},
    {"Unidade", T::Text},
    {"EAN", T::Text},
    {"Cest", T::Text},
    {"NCM", T::Text},
    {"Origem_Produto", T::Integer},
    {"Tabela", T::Text},
    {"cfop_dentro_uf", T::Integer},
    {"cfop_fora_uf", T::Integer},
    {"icms_duf_cpf", T::Float},
    {"icms_duf_cnpj", T::Float},
    {"icms_fuf_cpf", T::Float},
    {"icms_fuf_cnpj", T::Float},
    {"cst_icms", T::Text},
    {"cst_ipi", T::Text},
    {"cst_pis", T::Text},
    {"cst_cofins", T::Text},
    {"ipi", T::Float},
    {"pis", T::Float},
    {"cofins", T::Float},
    {"Veldra1", T::Float},
    {"Veldra2", T::Float},
    {"Veldra3", T::Float},
    {"Veldra4", T::Float},
    {"Veldra5", T::Float},
    {"Veldra6", T::Float},
    {"VeldraAnt1", T::Float},
    {"VeldraAnt2", T::Float},
    {"VeldraAnt3", T::Float},
    {"VeldraAnt4", T::Float},
    {"Caldrea1", T::Float},
    {"Caldrea2", T::Float},
    {"Caldrea3", T::Float},
    {"Caldrea4", T::Float},
    {"Quant1", T::Integer},
    {"Quant2", T::Integer},
    {"Quant3", T::Integer},
    {"Quant4", T::Integer},
    {"Estoque_Atual", T::Numeric},
    {"Estoque_Maximo", T::Integer},
    {"Embalagem", T::Integer},
    {"Obs", T::Text},
    {"ultima_chegada", T::Timestamp},
    {"Novidades", T::Text},
    {"Dolar_Entrada", T::Float},
    {"Dolar_Entrada_Calculado", T::Float},
    {"Custo_Filial", T::Float},
    {"Custo_Saida", T::Float},
    {"Despesa", T::Float},
    {"Cat", T::Numeric},
    {"Preco_Fabrica", T::Float},
    {"Desconto", T::Float},
    {"Comissao", T::Float},
    {"Calc_Auto", T::Text},
    {"Site", T::Text},
};

constexpr ColumnSpec kCalculo[] = {
    {"Codigo", T::Integer},
    {"Loja", T::Text},
    {"Data", T::Timestamp},
    {"Hora", T::Time},
    {"Usuario", T::Text},
    {"Dt_Entrada", T::Timestamp},
    {"Nota_Fiscal", T::Float},
    {"Pedido", T::Float},
    {"IPI", T::Float},
    {"Frete", T::Float},
    {"ICM_Entrada", T::Float},
    {"Substituicao", T::Float},
    {"Pis", T::Float},
    {"Cofins", T::Float},
    {"Vlr_IPI", T::Float},
    {"Vlr_Frete", T::Float},
    {"Vlr_ICME", T::Float},
    {"Vlr_PIS", T::Float},
    {"Vlr_Cofins", T::Float},
    {"CAT", T::Integer},
    {"ICM_Saida", T::Float},
    {"IPI_Saida", T::Float},
    {"Vlr_ICMS", T::Float},
    {"Vlr_IPI_Saida", T::Float},
    {"Pis_Saida", T::Float},
    {"Cofins_Saida", T::Float},
    {"Vlr_Filial", T::Float},
    {"Vlr_Financeiro", T::Float},
    {"Despesa", T::Float},
    {"Custo_Saida", T::Float},
    {"Lucro", T::Float},
    {"Valor_Fabrica", T::Float},
    {"Vlr_AVista", T::Float},
    {"Vlr_30dd", T::Float},
    {"Vlr_3060dd", T::Float},
    {"Vlr_306090dd", T::Float},
    {"Vlr_BALCAO1", T::Float},
    {"Vlr_BALCAO2", T::Float},
    {"Lancado", T::Text},
    {"dola_negociado", T::Float},
    {"dola_calculado", T::Float},
    {"dola_pago", T::Float},
    {"dola_recalculado", T::Float},
    {"dola_dt_negociado", T::Timestamp},
    {"dola_dt_calculado", T::Timestamp},
    {"dola_dt_pago", T::Timestamp},
    {"dola_dt_recalculado", T::Timestamp},
    {"novo_calculo", T::Text},
    {"calculo_lote", T::Text},
    {"arquivo", T::Text},
};

constexpr ColumnSpec kTabela[] = {
    {"Codigo", T::Integer}, {"CodRef", T::Integer}, {"Promocao", T::Text},  {"Loja", T::Text},
    {"Valor1", T::Float},   {"Valor2", T::Float},   {"Valor3", T::Float},   {"Valor4", T::Float},
    {"Quant1", T::Integer}, {"Quant2", T::Integer}, {"Quant3", T::Integer}, {"Quant4", T::Integer},
    {"Classe", T::Text},    {"Nome", T::Text},      {"Filo", T::Text},      {"Titulo", T::Text},
};

// ReadPromotionFlags builds the names flag1 to flag6 from a loop counter, so these columns must
// keep that numbering.
constexpr ColumnSpec kNPromocao[] = {
    {"Produto", T::Integer}, {"flag1", T::Integer}, {"flag2", T::Integer}, {"flag3", T::Integer},
    {"flag4", T::Integer},   {"flag5", T::Integer}, {"flag6", T::Integer}, {"flag_abc", T::Text},
};

// flag1 to flag3 are Text here, unlike the Integer flags of N_Promocao, so the same column name is
// bound as a different type in each table.
constexpr ColumnSpec kNCompras[] = {
    {"Produto", T::Integer}, {"flag1", T::Text},      {"flag2", T::Text},
    {"flag3", T::Text},      {"observacao", T::Text},
};

constexpr ColumnSpec kPrecoAnterior[] = {
    {"Data", T::Date},          {"produto", T::Integer},     {"codigo_promocional", T::Integer},
    {"tabela", T::Text},        {"promocao_n", T::Integer},  {"preco1", T::Float},
    {"preco2", T::Float},       {"preco3", T::Float},        {"preco4", T::Float},
    {"preco5", T::Float},       {"preco6", T::Float},        {"custo_saida", T::Float},
    {"custo_filial", T::Float}, {"preco_fabrica", T::Float}, {"estoque", T::Float},
};

constexpr ColumnSpec kPrecoMinimo[] = {
    {"produto", T::Integer}, {"valor", T::Float}, {"valor2", T::Float}};

constexpr ColumnSpec kLogCalculo[] = {
    {"codigo", T::Integer}, {"usuario", T::Text}, {"data_hora", T::Timestamp}};

constexpr ColumnSpec kPedidosMestre[] = {
    {"pedido", T::Integer}, {"data", T::Date}, {"tipo_pedido", T::Text}};

constexpr ColumnSpec kPedidosProdutos[] = {
    {"cod_pedido", T::Integer},
    {"codigo", T::Integer},
    {"codigo_referencia", T::Integer},
    {"tipo_pagamento", T::Integer},
    {"quantidade", T::Numeric},
    {"valor_unitario", T::Float},
    {"custo", T::Float},
};

constexpr ColumnSpec kEntradas[] = {
    {"id", T::Integer},
    {"codpro", T::Integer},
    {"data", T::Date},
    {"quant", T::Numeric},
    {"obs", T::Text},
    {"fornecedor", T::Text},
    {"cod_fornecedor", T::Integer},
};

constexpr ColumnSpec kEntradaResumo[] = {{"id", T::Integer},
                                         {"data", T::Date},
                                         {"quantidade", T::Numeric},
                                         {"estoque_anterior", T::Integer}};

constexpr ColumnSpec kPropriedade[] = {{"ID", T::Integer}, {"NOME", T::Text}, {"VALOR", T::Text}};

constexpr ColumnSpec kValoresPadrao[] = {{"VALOR", T::Float}};

}  // namespace

namespace erp {
const TableSpec Produtos{"Produtos", "Codigo", kProdutos};
const TableSpec Calculo{"Calculo", "Codigo", kCalculo};
const TableSpec Tabela{"Tabela", "Codigo", kTabela};
const TableSpec N_Promocao{"N_Promocao", "Produto", kNPromocao};
const TableSpec n_compras{"n_compras", "Produto", kNCompras};
const TableSpec preco_anterior{"preco_anterior", "codigo_promocional", kPrecoAnterior};
const TableSpec produtos_preco_minimo{"produtos_preco_minimo", "produto", kPrecoMinimo};
// A null key leaves InsertRow as the only write for this table; UpsertRow and UpdateRow throw
// AppError.
const TableSpec log_calculo{"log_calculo", nullptr, kLogCalculo};
const TableSpec pedidos_mestre{"pedidos_mestre", "pedido", kPedidosMestre};
const TableSpec pedidos_produtos{"pedidos_produtos", nullptr, kPedidosProdutos};
const TableSpec entradas{"entradas", "id", kEntradas};
const TableSpec entradaresumo{"entradaresumo", nullptr, kEntradaResumo};
const TableSpec Propriedade{"Propriedade", "ID", kPropriedade};
const TableSpec VALORES_PADRAO{"VALORES_PADRAO", nullptr, kValoresPadrao};

// A new table has to be added to this list by hand. The array is static, so the returned span
// stays valid after the call.
std::span<const TableSpec* const> AllTables() {
    static const TableSpec* const all[] = {&Produtos,
                                           &Calculo,
                                           &Tabela,
                                           &N_Promocao,
                                           &n_compras,
                                           &preco_anterior,
                                           &produtos_preco_minimo,
                                           &log_calculo,
                                           &pedidos_mestre,
                                           &pedidos_produtos,
                                           &entradas,
                                           &entradaresumo,
                                           &Propriedade,
                                           &VALORES_PADRAO};
    return all;
}
}  // namespace erp

// Linear search that ignores case; the result points into the spec's own column list, and nullptr
// means the table has no such column. SelectRowsSql puts the found spec's name in the SQL, so the
// table's spelling wins over the caller's.
const ColumnSpec* TableSpec::Find(const QString& column) const {
    for (const ColumnSpec& spec : columns)
        if (column.compare(QLatin1String(spec.name), Qt::CaseInsensitive) == 0) return &spec;
    return nullptr;
}

Row::Row(std::initializer_list<std::pair<QString, QVariant>> values) {
    for (const auto& [column, value] : values) Set(column, value);
}

// Names are folded to lower case, so Set("Nome") and Set("NOME") address the same entry. Returning
// the row lets calls be chained.
Row& Row::Set(const QString& column, const QVariant& value) {
    values_.insert(column.toLower(), value);
    return *this;
}

// The fallback stands in for a null value only: text that is no number converts to 0, not to the
// fallback.
int Row::Int(const QString& column, int fallback) const {
    const QVariant v = Value(column);
    return v.isNull() ? fallback : v.toInt();
}

double Row::Double(const QString& column, double fallback) const {
    const QVariant v = Value(column);
    return v.isNull() ? fallback : v.toDouble();
}

QString Row::Text(const QString& column, const QString& fallback) const {
    const QVariant v = Value(column);
    return v.isNull() ? fallback : v.toString();
}

QStringList Row::Columns() const {
    return values_.keys();
}

// Serves both directions, values about to be bound and values read back. A null stays null but
// takes the column's type, so a null for a Text column is a null QString variant, not an untyped
// one. Numeric shares double with Float, so 12.50 travels as the double 12.5.
QVariant AsColumnType(const QVariant& value, ColumnType type) {
    const auto nullOf = [](QMetaType::Type t) { return QVariant(QMetaType(t)); };
    switch (type) {
        case ColumnType::Integer:
            return value.isNull() ? nullOf(QMetaType::Int) : QVariant(value.toInt());
        case ColumnType::Float:
        case ColumnType::Numeric:
            return value.isNull() ? nullOf(QMetaType::Double) : QVariant(value.toDouble());
        case ColumnType::Text:
            return value.isNull() ? nullOf(QMetaType::QString) : QVariant(value.toString());
        case ColumnType::Date:
            return value.isNull() ? nullOf(QMetaType::QDate) : QVariant(value.toDate());
        case ColumnType::Time:
            return value.isNull() ? nullOf(QMetaType::QTime) : QVariant(value.toTime());
        case ColumnType::Timestamp:
            return value.isNull() ? nullOf(QMetaType::QDateTime) : QVariant(value.toDateTime());
    }
    return value;
}

namespace {

// The table's columns that the row holds, in the table's order; an unknown column of
// the row is a programming error.
std::vector<const ColumnSpec*> ColumnsOf(const TableSpec& table, const Row& row) {
    // Checked before any SQL is built, so a misspelt column stops the write instead of being
    // silently left out. The message shows the name in lower case, as the row stores it.
    for (const QString& column : row.Columns())
        if (!table.Find(column))
            throw AppError(QStringLiteral("Coluna desconhecida %1.%2")
                               .arg(QString::fromLatin1(table.name), column));
    std::vector<const ColumnSpec*> used;
    // Walking the table rather than the row makes the SQL depend on which columns are set, not on
    // the order of the Set calls: {Nome, Codigo} and {Codigo, Nome} both give "Codigo, Nome",
    // hence one statement text to prepare.
    for (const ColumnSpec& spec : table.columns)
        if (row.Has(QString::fromLatin1(spec.name))) used.push_back(&spec);
    return used;
}

// Binds the row's columns and runs the statement; a database error names the step that
// failed, then the server's text: "gravando n_compras 1000001: ...".
void Run(Connection& connection, const QString& sql, const TableSpec& table, const Row& row,
         const std::vector<const ColumnSpec*>& used) {
    // Errors from creating the statement or binding lie outside the try below and reach the caller
    // without the step's prefix.
    Statement statement(connection, sql);
    for (const ColumnSpec* spec : used) {
        const QString name = QString::fromLatin1(spec->name);
        statement.Bind(name, AsColumnType(row.Value(name), spec->type));
    }
    try {
        statement.Execute();
    } catch (const DatabaseError& error) {
        QString step = QStringLiteral("gravando ") + QString::fromLatin1(table.name);
        // The key's value is added only when the table has a key and the row carries it; for
        // log_calculo the message starts "gravando log_calculo: ".
        if (table.key && row.Has(QString::fromLatin1(table.key)))
            step += QLatin1Char(' ') + row.Value(QString::fromLatin1(table.key)).toString();
        throw DatabaseError(step + QStringLiteral(": ") + error.message());
    }
}

// Shared by UpsertRow and InsertRow. With Produto and flag1 set on N_Promocao, an upsert gives
// "update or insert into N_Promocao (Produto, flag1) values (:Produto, :flag1) matching
// (Produto)". Columns the row lacks are not named, so an existing row keeps its values in them.
void Write(Connection& connection, const TableSpec& table, const Row& row, bool upsert) {
    const auto used = ColumnsOf(table, row);
    if (used.empty()) throw AppError(QStringLiteral("Nenhuma coluna para gravar"));
    QStringList names, params;
    for (const ColumnSpec* spec : used) {
        names << QString::fromLatin1(spec->name);
        params << QLatin1Char(':') + QString::fromLatin1(spec->name);
    }
    QString sql = QStringLiteral("%1 into %2 (%3) values (%4)")
                      .arg(upsert ? QStringLiteral("update or insert") : QStringLiteral("insert"),
                           QString::fromLatin1(table.name), names.join(QStringLiteral(", ")),
                           params.join(QStringLiteral(", ")));
    if (upsert) {
        if (!table.key) throw AppError(QStringLiteral("Tabela sem chave: %1").arg(table.name));
        sql += QStringLiteral(" matching (%1)").arg(QString::fromLatin1(table.key));
    }
    Run(connection, sql, table, row, used);
}

}  // namespace

void UpsertRow(Connection& connection, const TableSpec& table, const Row& row) {
    Write(connection, table, row, true);
}

void InsertRow(Connection& connection, const TableSpec& table, const Row& row) {
    Write(connection, table, row, false);
}

// Finds the row by the key value held in `row` and sets only the other columns given. Codigo and
// Nome on Produtos give "update Produtos set Nome = :Nome where Codigo = :Codigo". Unlike
// UpsertRow it creates nothing when the key is not in the table, and the number of rows matched is
// not looked at here.
void UpdateRow(Connection& connection, const TableSpec& table, const Row& row) {
    if (!table.key) throw AppError(QStringLiteral("Tabela sem chave: %1").arg(table.name));
    const QString key = QString::fromLatin1(table.key);
    // Without the key the where clause would have no value to bind. This check, with ColumnsOf
    // rejecting unknown names, also ensures that the loop below sets keySpec before it is
    // dereferenced.
    if (!row.Has(key))
        throw AppError(QStringLiteral("Linha de %1 sem a chave %2").arg(table.name, key));
    const auto used = ColumnsOf(table, row);
    QStringList sets;
    const ColumnSpec* keySpec = nullptr;
    for (const ColumnSpec* spec : used) {
        const QString name = QString::fromLatin1(spec->name);
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            // The key stays out of the set list but remains in `used`, because Run must still bind
            // it for the where clause.
            keySpec = spec;
            continue;
        }
        sets << name + QStringLiteral(" = :") + name;
    }
    if (sets.isEmpty()) throw AppError(QStringLiteral("Nenhuma coluna para gravar"));
    const QString keyName = QString::fromLatin1(keySpec->name);
    const QString sql =
        QStringLiteral("update %1 set %2 where %3 = :%3")
            .arg(QString::fromLatin1(table.name), sets.join(QStringLiteral(", ")), keyName);
    Run(connection, sql, table, row, used);
}

// Names every column instead of using "*", so that result positions match table.columns whatever
// the column order in the database. The parameter is called Chave whichever column is filtered.
QString SelectRowsSql(const TableSpec& table, const char* column) {
    const ColumnSpec* where = table.Find(QString::fromLatin1(column));
    if (!where) throw AppError(QStringLiteral("Coluna desconhecida %1").arg(column));
    QStringList names;
    for (const ColumnSpec& spec : table.columns) names << QString::fromLatin1(spec.name);
    return QStringLiteral("select %1 from %2 where %3 = :Chave")
        .arg(names.join(QStringLiteral(", ")), QString::fromLatin1(table.name),
             QString::fromLatin1(where->name));
}

// Returns all rows whose column equals the value, or an empty vector when none match. No order is
// requested, so the order of several rows is up to the server. A null value matches nothing, since
// SQL equality with null is never true.
std::vector<Row> SelectRows(Connection& connection, const TableSpec& table, const char* column,
                            const QVariant& value) {
    const ColumnSpec* where = table.Find(QString::fromLatin1(column));
    if (!where) throw AppError(QStringLiteral("Coluna desconhecida %1").arg(column));
    QStringList names;
    for (const ColumnSpec& spec : table.columns) names << QString::fromLatin1(spec.name);
    Statement statement(connection, SelectRowsSql(table, column));
    statement.Bind(QStringLiteral("Chave"), AsColumnType(value, where->type));
    std::vector<Row> rows;
    const Rows selected = statement.Select();
    if (selected.empty()) return rows;
    // Folded once here rather than for each record, to the same lower-case form that Set stores.
    QStringList keys;
    for (const QString& name : std::as_const(names)) keys << name.toLower();
    // The select lists the table's columns in order: each is read by its position.
    for (const Record& record : selected) {
        Row row;
        for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
            const ColumnSpec& spec = table.columns[i];
            QVariant v = record.value(i);
            if (spec.type == ColumnType::Text && !v.isNull()) v = v.toString();
            // A database null becomes a null of the column's type, so each listed column is
            // present in the row and the reader chooses between IsNull and a fallback.
            row.SetLowerCase(keys[i], record.isNull(i) ? AsColumnType(QVariant(), spec.type)
                                                       : AsColumnType(v, spec.type));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Maps flag1..flag6 to flag[0]..flag[5], so flag3 lands in flag[2]. A product without a row gets a
// default-constructed PromotionFlags, not an error.
PromotionFlags ReadPromotionFlags(Connection& connection, int produto) {
    PromotionFlags flags;
    const auto rows = SelectRows(connection, erp::N_Promocao, "Produto", produto);
    if (rows.empty()) return flags;
    for (int i = 0; i < 6; ++i) flags.flag[i] = rows[0].Int(QStringLiteral("flag%1").arg(i + 1));
    flags.abc = rows[0].Text(QStringLiteral("flag_abc"));
    return flags;
}

MinimumPrices ReadMinimumPrices(Connection& connection, int produto) {
    MinimumPrices prices;
    const auto rows = SelectRows(connection, erp::produtos_preco_minimo, "produto", produto);
    if (rows.empty()) return prices;
    prices.cash = rows[0].Double(QStringLiteral("valor"));
    prices.others = rows[0].Double(QStringLiteral("valor2"));
    return prices;
}

// Takes the first Calculo row of that code; without one, the quotes keep their default-constructed
// values.
DollarQuotes ReadDollarQuotes(Connection& connection, int codigo) {
    DollarQuotes quotes;
    const auto rows = SelectRows(connection, erp::Calculo, "Codigo", codigo);
    if (rows.empty()) return quotes;
    const Row& row = rows[0];
    // Keeps a missing date apart from a real one: null gives nullopt, otherwise the time of day is
    // dropped and only the day remains.
    auto date = [&](const char* column) -> std::optional<QDate> {
        if (row.IsNull(QString::fromLatin1(column))) return std::nullopt;
        return row.Timestamp(QString::fromLatin1(column)).date();
    };
    quotes.negociado = row.Double(QStringLiteral("dola_negociado"));
    quotes.calculado = row.Double(QStringLiteral("dola_calculado"));
    quotes.pago = row.Double(QStringLiteral("dola_pago"));
    quotes.recalculado = row.Double(QStringLiteral("dola_recalculado"));
    quotes.dtNegociado = date("dola_dt_negociado");
    quotes.dtCalculado = date("dola_dt_calculado");
    quotes.dtPago = date("dola_dt_pago");
    quotes.dtRecalculado = date("dola_dt_recalculado");
    return quotes;
}

// Returns the product with some gaps filled in, or nullopt when the code has no row. The defaults
// are set in memory only, but a caller that writes the whole returned row back stores them too.
std::optional<Row> ReadProduct(Connection& connection, int codigo) {
    auto rows = SelectRows(connection, erp::Produtos, "Codigo", codigo);
    if (rows.empty()) return std::nullopt;
    Row& row = rows[0];
    // Both null and 0 count as unset and become 100; a stored 85 stays 85.
    if (row.IsNull(QStringLiteral("Cat")) || row.Double(QStringLiteral("Cat")) == 0)
        row.Set(QStringLiteral("Cat"), 100.0);
    if (row.IsNull(QStringLiteral("Calc_Auto")))
        row.Set(QStringLiteral("Calc_Auto"), QStringLiteral("SIM"));
    if (row.IsNull(QStringLiteral("Site"))) row.Set(QStringLiteral("Site"), QStringLiteral("N"));
    return row;
}

}  // namespace quiravo
