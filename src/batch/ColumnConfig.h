// The column configuration "config_columns.ini": where each value stands in the buyers'
// spreadsheet (header row, sheet number, column letters) and how each price group is
// priced. Read and written through the project's profile-file reader.
#pragma once

#include <QString>
#include <array>

namespace quiravo {

class HostEnvironment;

inline constexpr char kColumnConfigFileName[] = "config_columns.ini";
// "config_columns.ini" in the host's folder.
QString ColumnConfigPath(const HostEnvironment& environment);

// The price groups, in the order the configuration holds them.
enum PriceGroup : int {
    GroupNormal,
    Group50000,
    Group60000,
    Group70000,
    Group80000,
    Group90000,
    kGroupCount
};
// The section of a group: "NORMAL", "50000" .. "90000".
QString GroupSection(int group);
// The group of a product code: 1000000..4999999 NORMAL, 5000000..5999999 50000, and so
// on up to 9999999; -1 outside.
int GroupOfCode(int code);

// RegraPrecoCalculo: the index of the rule box's choice.
enum PriceRule : int {
    RuleNone = -1,          // the group's box was disabled; treated like Individual
    RuleCalculation = 0,    // "Cálculo": only price 1 from the spreadsheet
    RuleIndividual = 1,     // "Individual": any of the six prices
    RulePreviousPrice = 2,  // "Preço Anterior": the previous prices, no price columns
};

// One price group's columns and rule (a record of its own, copied by value).
struct TTabela {
    std::array<QString, 6> Preco;  // Preco1 .. Preco6: column letters
    QString EntraSaiTabela;        // table mark column; always empty for NORMAL
    bool EntraTabela = false;      // entry mark: HasPrices for 50000..90000, false for NORMAL
    bool HasPrices = false;        // HasPriceColumns
    int RegraPrecoCalculo = 0;
    QString Quantidade;  // quantity column; always empty for NORMAL and 90000
};

// At least one of Preco1 .. Preco6 is not empty after trimming spaces.
bool HasPriceColumns(const TTabela& table);

struct ColumnConfig {
    int Cabecalho = 0;  // header row; data begins on the next row
    int Aba = 0;        // worksheet number, 1 = first
    // Column letters of COLUNA and COMPRAS; empty: the spreadsheet has no such column.
    QString Codigo;
    QString Empresa;
    QString Origem;
    std::array<QString, 6> Flag;
    QString ABC;
    QString Compras1;
    QString Compras2;
    QString Compras3;
    QString Obs;
    std::array<TTabela, kGroupCount> Tabelas;  // NORMAL, 50000 .. 90000
};

// The rule of at least one group is "Preço Anterior".
bool UsePreviousPrices(const ColumnConfig& config);
// The list the configuration builds carries prices: a group has price columns, or the
// previous prices are taken.
bool ConfigHasPrices(const ColumnConfig& config);

// Reads the file. A missing file reads nothing: letters empty, header row, sheet number
// and rules 0. A missing key takes its default (1 for the two numbers, 0 for rules,
// empty for letters); a number that is not a whole number reads as that default.
ColumnConfig LoadColumnConfig(const QString& path);

// Writes every key the dialog writes, in the order of the file's sections; other keys
// and lines of the file stay. Creates the file when missing. Throws AppError when it
// cannot be written (the file then keeps what it had).
void WriteColumnConfig(const QString& path, const ColumnConfig& config);

}  // namespace quiravo
