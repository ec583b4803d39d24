// The batch list: the products of one batch run, 45 typed fields per item, with the
// display labels and formats the list window, the export and the list file share.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace quiravo {

enum class FieldType { Integer, String, Float };

// One field of a list item: its name, type, size (strings), display label and format.
struct ListField {
    const char* name;
    FieldType type;
    int size;           // characters of a string field; 0 otherwise
    const char* label;  // display label; empty: the name
    bool twoDecimals;   // shown with the format "0.00"
    QString Label() const;
};

// The fields in their fixed order (the list file's and the export's order).
enum Field : int {
    Codigo,
    CodRef,
    Produto,
    Valor,
    Perc,
    NovoPreco1,
    NovoPreco2,
    NovoPreco3,
    NovoPreco4,
    NovoPreco5,
    NovoPreco6,
    Lucro,
    Empresa,
    CustoSaida,
    CustoFilial,
    ValorFabrica,
    Preco1,
    Preco2,
    Preco3,
    Preco4,
    Preco5,
    Preco6,
    Custo50,
    Custo60,
    Custo70,
    Custo80,
    Custo90,
    Calculado,
    Flag1,
    Flag2,
    Flag3,
    Flag4,
    Flag5,
    Flag6,
    ABC,
    Tabela,
    Quantidade,
    RegraPrecoCalculo,
    Origem,
    Compras1,
    Compras2,
    Compras3,
    Obs,
    PrecoMinimo,
    PrecoMinimo2,
    kFieldCount
};

const std::array<ListField, kFieldCount>& ListFields();
inline const ListField& FieldOf(int field) {
    return ListFields()[field];
}
// The field of that name, matched without regard to case; -1 when there is none.
int FindField(const QString& name);

// The texts the run and the import store in Calculado.
inline const QString kCalculatedYes = QStringLiteral("SIM");
inline const QString kCalculatedNo = QStringLiteral("NÃO");

// A field's value: null (not set), an int, a QString or a double.
using ListItem = std::array<QVariant, kFieldCount>;

// Which items the list shows (and the export writes).
enum class ListFilter { All, NotCalculated, NegativeProfit };
// The filter expression as the window shows it ("calculado = 'NÃO'", "Lucro < 0").
QString FilterExpression(ListFilter filter);

// The value typed for a field, checked and converted; a clear message when it is not a
// value of the field's type. Strings are cut to the field's size; an empty text is null.
// Numbers are read Brazilian style ("1.234,56"; a lone "." is the decimal mark too).
struct TypedValue {
    QVariant value;
    QString error;  // empty when the text was accepted
};
TypedValue ParseFieldText(int field, const QString& text);

// An item's quantity (Quantidade) is a whole number of 0 to 999999, the six characters of
// the field; typed with or without thousands points ("1.000"). The digits it is kept as,
// or nothing for anything else ("abc", "1,5", "-3").
inline constexpr int kLargestListQuantity = 999999;
std::optional<QString> ListQuantity(const QString& text);
// What a refused quantity is told: "... é um número inteiro de 0 a 999999".
QString ListQuantityRule();

// A field's value as the list shows it: "0.00" fields with two decimals and a decimal
// comma ("55,00"), other floats as short as they read back, integers in decimal.
QString DisplayText(int field, const QVariant& value);

// The items in list order and the current item; every change is announced so that the
// grid follows.
class BatchList : public QObject {
    Q_OBJECT
  public:
    BatchList() = default;
    BatchList(const BatchList& other);
    BatchList& operator=(const BatchList& other);

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const ListItem& Item(int row) const { return items_.at(row); }
    const QVariant& Value(int row, int field) const { return items_.at(row)[field]; }
    QString Text(int row, int field) const { return DisplayText(field, Value(row, field)); }
    // The value as a number (0 when null) and as text (empty when null).
    double Number(int row, int field) const;
    QString String(int row, int field) const;

    // Appends an empty item, makes it current and returns its row.
    int Append();
    // Stores a value: strings cut to the field's size, numbers converted to the field's
    // type (an int for an integer field, a double for a float field). Throws AppError
    // for a value that the field cannot hold (a text in a number field, a fraction in an
    // integer field).
    void Set(int row, int field, const QVariant& value);
    // The text typed into the grid; false with the message when it was refused (the item
    // keeps its value).
    bool SetText(int row, int field, const QString& text, QString* error = nullptr);
    void Remove(int row);
    void Clear();
    // Replaces every item at once (a list file read).
    void Replace(const std::vector<ListItem>& items);
    const std::vector<ListItem>& Items() const { return items_; }

    // The current item (-1 for an empty list).
    int Current() const { return current_; }
    void SetCurrent(int row);

    ListFilter Filter() const { return filter_; }
    void SetFilter(ListFilter filter);
    bool Passes(int row) const;
    // The rows the filter lets through, in list order.
    std::vector<int> VisibleRows() const;

  signals:
    void reset();
    void itemChanged(int row, int field);
    void currentChanged(int row);

  private:
    std::vector<ListItem> items_;
    int current_ = -1;
    ListFilter filter_ = ListFilter::All;
};

}  // namespace quiravo
