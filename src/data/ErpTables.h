// The ERP tables the workbench reads and writes, column by column, with the types the
// program binds and reads them with; and a row layer on top of the statement pattern.
// Column lists of generated statements come only from these fixed names.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace quiravo {

class Connection;

enum class ColumnType { Integer, Float, Text, Date, Time, Timestamp, Numeric };

struct ColumnSpec {
    const char* name;
    ColumnType type;
};

struct TableSpec {
    const char* name;
    const char* key;  // matching column of update-or-insert; nullptr when there is none
    std::span<const ColumnSpec> columns;
    const ColumnSpec* Find(const QString& column) const;
};

namespace erp {
// Store and main databases.
extern const TableSpec Produtos, Calculo, Tabela, N_Promocao, n_compras, preco_anterior,
    produtos_preco_minimo, log_calculo, pedidos_mestre, pedidos_produtos, entradas, entradaresumo;
// Support database.
extern const TableSpec Propriedade, VALORES_PADRAO;
// Every table, for checks that go over all of them.
std::span<const TableSpec* const> AllTables();
}  // namespace erp

// One row of a table: column name (case-insensitive) to value. A column that is not set
// is left out of the statement; a null value binds as null.
class Row {
  public:
    Row() = default;
    Row(std::initializer_list<std::pair<QString, QVariant>> values);
    Row& Set(const QString& column, const QVariant& value);
    // The same for a column name already in lower case (a reader that sets the same
    // columns row after row lowers them once).
    Row& SetLowerCase(const QString& column, const QVariant& value) {
        values_.insert(column, value);
        return *this;
    }
    bool Has(const QString& column) const { return values_.contains(column.toLower()); }
    QVariant Value(const QString& column) const { return values_.value(column.toLower()); }
    bool IsNull(const QString& column) const { return Value(column).isNull(); }
    int Int(const QString& column, int fallback = 0) const;
    double Double(const QString& column, double fallback = 0) const;
    QString Text(const QString& column, const QString& fallback = QString()) const;
    QDate Date(const QString& column) const { return Value(column).toDate(); }
    QDateTime Timestamp(const QString& column) const { return Value(column).toDateTime(); }
    QTime Time(const QString& column) const { return Value(column).toTime(); }
    QStringList Columns() const;

  private:
    QHash<QString, QVariant> values_;  // keys in lower case
};

// The value converted to the column's type, as it is bound (a null stays null).
QVariant AsColumnType(const QVariant& value, ColumnType type);

// update or insert ... matching (key), with the columns the row holds.
void UpsertRow(Connection& connection, const TableSpec& table, const Row& row);
void InsertRow(Connection& connection, const TableSpec& table, const Row& row);
// update ... set (the row's other columns) where key = (the row's key); a row that does not
// exist is left as it is (nothing inserted).
void UpdateRow(Connection& connection, const TableSpec& table, const Row& row);
// Every column of the rows whose `column` equals `value`, typed as the table says.
std::vector<Row> SelectRows(Connection& connection, const TableSpec& table, const char* column,
                            const QVariant& value);
// The text SelectRows sends (the value bound as :Chave).
QString SelectRowsSql(const TableSpec& table, const char* column);

// --- reads with the ERP's defaults ------------------------------------------------------

// Flags 1..6 of a reference product (0 when its N_Promocao row is missing) and its ABC
// class (empty then).
struct PromotionFlags {
    int flag[6] = {0, 0, 0, 0, 0, 0};
    QString abc;
};
PromotionFlags ReadPromotionFlags(Connection& connection, int produto);

// Minimum prices of a reference product; both 0 without a row: no minimum applies.
struct MinimumPrices {
    double cash = 0;    // valor: minimum of price 1
    double others = 0;  // valor2: minimum of prices 2 and up
};
MinimumPrices ReadMinimumPrices(Connection& connection, int produto);

// The dollar quotes of a product's last calculation: 0 and no dates without a row.
struct DollarQuotes {
    double negociado = 0, calculado = 0, pago = 0, recalculado = 0;
    std::optional<QDate> dtNegociado, dtCalculado, dtPago, dtRecalculado;
};
DollarQuotes ReadDollarQuotes(Connection& connection, int codigo);

// A product row with the ERP's read defaults: Cat null or 0 reads 100, Calc_Auto null
// "SIM", Site null "N". nullopt when the code does not exist.
std::optional<Row> ReadProduct(Connection& connection, int codigo);

}  // namespace quiravo
