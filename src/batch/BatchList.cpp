/*
 * Defines the fields of a batch item and turns values between typed text, stored form and
 * displayed text, then keeps the items themselves. Text typed into the grid goes from SetText
 * through ParseFieldText to Set, which stores the value and announces it. Set uses the same parser
 * when it is handed a text for a number field, so both ways in follow the same number rules. They
 * differ in how they refuse: SetText returns false with a message, Set throws AppError. Changes to
 * the list as a whole are announced with reset, and the current row stays within the list or is
 * -1.
 */
#include "batch/BatchList.h"

#include <charconv>
#include <cmath>

#include "core/AppError.h"
#include "core/Decimal.h"

namespace quiravo {
namespace {

constexpr FieldType I = FieldType::Integer;
constexpr FieldType S = FieldType::String;
constexpr FieldType F = FieldType::Float;

// The rows stand in the order of the Field enum, because FieldOf uses the enum value as the index:
// moving a row here alone would give a field another one's type, size and label. An empty label
// makes Label fall back to the name. PrecoMinimo and PrecoMinimo2 lack the two-decimals mark, so
// 71.9 is shown there as "71,9" and not "71,90".
const std::array<ListField, kFieldCount> kFields = {{
    {"Codigo", I, 0, "Código", false}, {"CodRef", I, 0, "", false},
    {"Produto", S, 60, "", false},     {"Valor", F, 0, "Valor Base", true},
    {"Perc", I, 0, "", false},         {"NovoPreco1", F, 0, "Novo Preço 1", true},
    {"NovoPreco2", F, 0, "", true},    {"NovoPreco3", F, 0, "", true},
    {"NovoPreco4", F, 0, "", true},    {"NovoPreco5", F, 0, "", true},
    {"NovoPreco6", F, 0, "", true},    {"Lucro", F, 0, "", true},
    {"Empresa", S, 60, "", false},     {"CustoSaida", F, 0, "", true},
    {"CustoFilial", F, 0, "", true},   {"ValorFabrica", F, 0, "", true},
    {"Preco1", F, 0, "", true},        {"Preco2", F, 0, "", true},
    {"Preco3", F, 0, "", true},        {"Preco4", F, 0, "", true},
    {"Preco5", F, 0, "", true},        {"Preco6", F, 0, "", true},
    {"Custo50", F, 0, "", true},       {"Custo60", F, 0, "", true},
    {"Custo70", F, 0, "", true},       {"Custo80", F, 0, "", true},
    {"Custo90", F, 0, "", true},       {"Calculado", S, 3, "", false},
    {"Flag1", S, 3, "", false},        {"Flag2", S, 3, "", false},
    {"Flag3", S, 3, "", false},        {"Flag4", S, 3, "", false},
    {"Flag5", S, 3, "", false},        {"Flag6", I, 0, "", false},
    {"ABC", S, 1, "", false},          {"Tabela", S, 1, "", false},
    {"Quantidade", S, 6, "", false},   {"RegraPrecoCalculo", I, 0, "", false},
    {"Origem", I, 0, "", false},       {"Compras1", S, 3, "", false},
    {"Compras2", S, 3, "", false},     {"Compras3", S, 3, "", false},
    {"Obs", S, 150, "", false},        {"PrecoMinimo", F, 0, "", false},
    {"PrecoMinimo2", F, 0, "", false},
}};

// A whole number as typed: optional sign, digits only, within the 32-bit range.
std::optional<int> ParseInteger(const QString& text) {
    // A character outside Latin-1 becomes '?', which from_chars does not take, so such a text is
    // refused rather than read in part.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars reads a leading '-' but not a '+', so the plus is stepped over by hand.
    if (begin != end && *begin == '+') ++begin;
    int value = 0;
    const auto result = std::from_chars(begin, end, value);
    // The end pointer has to reach the end of the text: "12a" stops after 12 and is refused. A
    // number beyond the int range is refused through the error code.
    if (begin == end || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

// A number as typed Brazilian style: "1.234,56", "12,5"; without a comma a single point
// is the decimal mark ("12.5"), as a clerk with another keyboard layout types it.
std::optional<double> ParseFloat(const QString& typed) {
    QString text = typed.trimmed();
    // With a comma present the points are thousands marks: "1.234,56" becomes "1234,56" and then
    // "1234.56". A second comma turns into a second point, where from_chars stops, and the text is
    // refused below.
    if (text.contains(QLatin1Char(','))) {
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (text.count(QLatin1Char('.')) > 1) {
        // Several points and no comma can only be thousands marks: "1.234.567" reads 1234567,
        // while "1.234" with its single point reads as a little over one.
        text.remove(QLatin1Char('.'));
    }
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    // The fixed format takes no exponent, so "1e5" stops at the 'e' and is refused. Words such as
    // "inf" and "nan" are accepted by from_chars, hence the isfinite test.
    const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (begin == end || result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString Shortest(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

QString ListField::Label() const {
    return *label ? QString::fromUtf8(label) : QString::fromLatin1(name);
}

const std::array<ListField, kFieldCount>& ListFields() {
    return kFields;
}

int FindField(const QString& name) {
    for (int i = 0; i < kFieldCount; ++i)
        if (name.compare(QLatin1String(kFields[i].name), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Just the text of the filter; Passes makes the actual test in code of its own, so a change to one
// has to be made in the other. All gives an empty text.
QString FilterExpression(ListFilter filter) {
    switch (filter) {
        case ListFilter::NotCalculated:
            return QStringLiteral("calculado = ") + QLatin1Char('\'') + kCalculatedNo +
                   QLatin1Char('\'');
        case ListFilter::NegativeProfit:
            return QStringLiteral("Lucro < 0");
        case ListFilter::All:
            break;
    }
    return QString();
}

// The text is rebuilt from the number, so what is kept is bare digits without thousands points,
// and the upper limit keeps it within the six characters of the field.
std::optional<QString> ListQuantity(const QString& text) {
    const std::optional<long long> value = ParseWholeNumber(text);
    if (!value || *value < 0 || *value > kLargestListQuantity) return std::nullopt;
    return QString::number(*value);
}

QString ListQuantityRule() {
    return QStringLiteral("a quantidade é um número inteiro de 0 a %1").arg(kLargestListQuantity);
}

TypedValue ParseFieldText(int field, const QString& text) {
    const ListField& f = FieldOf(field);
    // Quantidade is a String field in the table, so it has to be caught before the String branch,
    // which would accept "abc" and cut a long text to six characters.
    if (field == Quantidade) {
        if (text.trimmed().isEmpty()) return {QVariant(), QString()};
        if (const auto quantity = ListQuantity(text)) return {*quantity, QString()};
        return {QVariant(), QStringLiteral("'%1' não é um valor válido para o campo %2: %3")
                                .arg(text.trimmed(), f.Label(), ListQuantityRule())};
    }
    // An empty text becomes null, but a text of blanks is kept as typed; for the quantity and the
    // number fields blanks count as empty.
    if (f.type == FieldType::String)
        return {text.isEmpty() ? QVariant() : QVariant(text.left(f.size)), QString()};
    if (text.trimmed().isEmpty()) return {QVariant(), QString()};
    if (f.type == FieldType::Integer) {
        if (const auto value = ParseInteger(text)) return {*value, QString()};
        return {QVariant(), QStringLiteral("'%1' não é um valor inteiro válido para o campo %2")
                                .arg(text.trimmed(), f.Label())};
    }
    if (const auto value = ParseFloat(text)) return {*value, QString()};
    return {QVariant(), QStringLiteral("'%1' não é um valor numérico válido para o campo %2")
                            .arg(text.trimmed(), f.Label())};
}

QString DisplayText(int field, const QVariant& value) {
    if (value.isNull()) return QString();
    const ListField& f = FieldOf(field);
    switch (f.type) {
        case FieldType::String:
            return value.toString();
        case FieldType::Integer:
            return QString::number(value.toInt());
        case FieldType::Float: {
            const double number = value.toDouble();
            // Numbers from kLargestDecimal up are left to Shortest even in a two-decimals field.
            if (f.twoDecimals && std::fabs(number) < kLargestDecimal)
                return FormatDecimal(number, 2, false);
            return Shortest(number);
        }
    }
    return QString();
}

// A QObject cannot be copied, so the base starts afresh: the copy has the items, the current row
// and the filter, but none of the signal connections.
BatchList::BatchList(const BatchList& other)
    : QObject(), items_(other.items_), current_(other.current_), filter_(other.filter_) {}

// The target keeps its own connections, and reset tells those listeners to read everything again.
// Assigning a list to itself announces nothing.
BatchList& BatchList::operator=(const BatchList& other) {
    if (this == &other) return *this;
    items_ = other.items_;
    current_ = other.current_;
    filter_ = other.filter_;
    emit reset();
    return *this;
}

// Null and a stored 0 look the same here; code that has to tell them apart asks Value, as Passes
// does for Lucro.
double BatchList::Number(int row, int field) const {
    const QVariant& value = Value(row, field);
    return value.isNull() ? 0.0 : value.toDouble();
}

QString BatchList::String(int row, int field) const {
    const QVariant& value = Value(row, field);
    return value.isNull() ? QString() : DisplayText(field, value);
}

int BatchList::Append() {
    items_.emplace_back();
    const int row = Count() - 1;
    // reset goes out before the current row moves, so listeners know of the new row by the time
    // currentChanged names it.
    emit reset();
    SetCurrent(row);
    return row;
}

// A row outside the list throws std::out_of_range, but the field index is not checked and must be
// a valid Field. A null value clears the field. The new value is worked out in full before the
// item is touched, so a throw leaves the item as it was.
void BatchList::Set(int row, int field, const QVariant& value) {
    ListItem& item = items_.at(row);
    const ListField& f = FieldOf(field);
    QVariant stored;
    if (!value.isNull()) {
        switch (f.type) {
            case FieldType::String:
                stored = value.toString().left(f.size);
                break;
            case FieldType::Integer:
                if (value.typeId() == QMetaType::QString) {
                    const TypedValue typed = ParseFieldText(field, value.toString());
                    if (!typed.error.isEmpty()) throw AppError(typed.error);
                    // A blank text parses to null without an error, so it clears the field.
                    stored = typed.value;
                } else {
                    const double number = value.toDouble();
                    // The whole-number test comes before the cast, which would drop a fraction
                    // silently: 12.5 is refused, 12.0 is stored as 12. NaN fails the first
                    // comparison, as it equals nothing, and an infinity fails the second.
                    if (number != std::trunc(number) || std::fabs(number) > 2147483647.0)
                        throw AppError(
                            QStringLiteral("'%1' não é um valor inteiro válido para o campo %2")
                                .arg(value.toString(), f.Label()));
                    stored = static_cast<int>(number);
                }
                break;
            case FieldType::Float:
                if (value.typeId() == QMetaType::QString) {
                    const TypedValue typed = ParseFieldText(field, value.toString());
                    if (!typed.error.isEmpty()) throw AppError(typed.error);
                    stored = typed.value;
                } else {
                    const double number = value.toDouble();
                    if (!std::isfinite(number))
                        throw AppError(
                            QStringLiteral("'%1' não é um valor numérico válido para o campo %2")
                                .arg(value.toString(), f.Label()));
                    stored = number;
                }
                break;
        }
    }
    // A null that carries a type can compare equal to 0 or to an empty text, so nullness is
    // compared too; otherwise storing 0 over such a null would be skipped. An unchanged value
    // sends no signal.
    if (item[field] == stored && item[field].isNull() == stored.isNull()) return;
    item[field] = stored;
    emit itemChanged(row, field);
}

// Parsing first turns a refusal into a message instead of an exception. What reaches Set is
// already of the field's type. error may be null when the caller has no use for the message.
bool BatchList::SetText(int row, int field, const QString& text, QString* error) {
    const TypedValue typed = ParseFieldText(field, text);
    if (!typed.error.isEmpty()) {
        if (error) *error = typed.error;
        return false;
    }
    Set(row, field, typed.value);
    return true;
}

// row must be a row of the list, as the erase does not check it. With three items and row 2
// current, removing row 2 makes row 1 current; removing the last remaining item gives -1.
void BatchList::Remove(int row) {
    items_.erase(items_.begin() + row);
    if (current_ >= Count()) current_ = Count() - 1;
    emit reset();
    // Sent even when the number is the same, since another item may now stand at that row.
    emit currentChanged(current_);
}

void BatchList::Clear() {
    items_.clear();
    current_ = -1;
    emit reset();
    emit currentChanged(current_);
}

// The values are taken as they come, without Set's cutting and conversion, so the caller must
// supply them in their field types. The first item becomes current and the filter stays.
void BatchList::Replace(const std::vector<ListItem>& items) {
    items_ = items;
    current_ = items_.empty() ? -1 : 0;
    emit reset();
    emit currentChanged(current_);
}

void BatchList::SetCurrent(int row) {
    // A row outside the list falls back to the first item: 7 in a list of three selects row 0. -1
    // is accepted as it is, even when there are items.
    if (row < -1 || row >= Count()) row = Count() > 0 ? 0 : -1;
    if (row == current_) return;
    current_ = row;
    emit currentChanged(row);
}

void BatchList::SetFilter(ListFilter filter) {
    if (filter == filter_) return;
    filter_ = filter;
    emit reset();
}

// An item whose Calculado is still null does not pass NotCalculated, which looks for the stored
// "NÃO". A null profit likewise is not taken as a negative one.
bool BatchList::Passes(int row) const {
    switch (filter_) {
        case ListFilter::All:
            return true;
        case ListFilter::NotCalculated:
            return Value(row, Calculado).toString() == kCalculatedNo;
        case ListFilter::NegativeProfit: {
            const QVariant& profit = Value(row, Lucro);
            return !profit.isNull() && profit.toDouble() < 0;
        }
    }
    return true;
}

// The numbers are rows of the whole list, not positions in the filtered view: with the middle one
// of three items filtered out, the result is 0 and 2.
std::vector<int> BatchList::VisibleRows() const {
    std::vector<int> rows;
    for (int row = 0; row < Count(); ++row)
        if (Passes(row)) rows.push_back(row);
    return rows;
}

}  // namespace quiravo
