#include "batch/SpreadsheetImport.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "batch/BatchList.h"
#include "core/AppError.h"
#include "core/Decimal.h"
#include "core/Prompts.h"
#include "data/ActionReads.h"
#include "data/Connection.h"
#include "data/Statement.h"

namespace quiravo {

QLocale ImportLocale() {
    const QByteArray name = qgetenv("QUIRAVO_LOCALE");
    if (!name.isEmpty()) return QLocale(QString::fromLatin1(name));
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

bool IsBlankCell(const CellValue& cell) {
    switch (cell.kind) {
        case CellValue::Kind::Empty:
            return true;
        case CellValue::Kind::Text:
            return cell.text.isEmpty();
        case CellValue::Kind::Number:
            return cell.number == 0;
        case CellValue::Kind::Date:
        case CellValue::Kind::Boolean:
        case CellValue::Kind::Error:
            return false;
    }
    return true;
}

QString CellText(const CellValue& cell, const QLocale& locale) {
    switch (cell.kind) {
        case CellValue::Kind::Empty:
            return QString();
        case CellValue::Kind::Text:
        case CellValue::Kind::Date:
        case CellValue::Kind::Boolean:
        case CellValue::Kind::Error:
            return cell.text;
        case CellValue::Kind::Number: {
            // The shortest digits that read back as the value, without exponent or grouping:
            // 1000001 -> "1000001", 12.5 -> "12,5".
            char buffer[400];
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, cell.number, std::chars_format::fixed)
                    .ptr;
            QString text = QString::fromLatin1(buffer, end - buffer);
            text.replace(QLatin1Char('.'), locale.decimalPoint());
            if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, locale.negativeSign());
            return text;
        }
    }
    return QString();
}

namespace {

// The product query's lines before and after its condition on the reference code.
QStringList ProductQueryHead(bool withReference) {
    QStringList lines = {
        QStringLiteral("Select p.Codigo, p.Nome, p.Tipo, p.Cor, p.Fabricante,"),
        QStringLiteral("p.veldra1, p.veldra2, p.veldra3, p.veldra4, p.veldra5, p.veldra6,"),
        QStringLiteral("a.preco1 p_ant1, a.preco2 p_ant2, a.preco3 p_ant3,"),
        QStringLiteral("a.preco4 p_ant4, a.preco5 p_ant5, a.preco6 p_ant6,"),
        QStringLiteral("coalesce(pm.valor, 0) preco_minimo,"),
        withReference ? QStringLiteral("coalesce(pm.valor2, 0) preco_minimo2, p.codigo_referencia")
                      : QStringLiteral("coalesce(pm.valor2, 0) preco_minimo2"),
        QStringLiteral("From Produtos p"),
        QStringLiteral("left join preco_anterior a on (a.codigo_promocional = p.codigo)"),
        QStringLiteral("left join produtos_preco_minimo pm on (pm.produto = p.codigo_referencia)"),
    };
    return lines;
}

QStringList ProductQueryTables(const ColumnConfig& config) {
    QStringList lines;
    // A group takes part when the row can give it something: prices, a table mark or the
    // previous prices.
    static const char* const kTableOf[kGroupCount] = {nullptr, "50", "60", "70", "80", "90"};
    for (int group = Group50000; group < kGroupCount; ++group) {
        const TTabela& table = config.Tabelas[group];
        if (table.HasPrices || !table.EntraSaiTabela.trimmed().isEmpty() ||
            table.RegraPrecoCalculo == RulePreviousPrice)
            lines.append(QStringLiteral("or p.tabela = '%1' ").arg(QLatin1String(kTableOf[group])));
    }
    return lines;
}

QString CodeParameter(int i) {
    return QStringLiteral("c%1").arg(i);
}

}  // namespace

QString ProductBlockSql(const ColumnConfig& config, int count) {
    QStringList lines = ProductQueryHead(true);
    QStringList parameters;
    for (int i = 0; i < count; ++i) parameters.append(QLatin1Char(':') + CodeParameter(i));
    lines.append(QStringLiteral("Where p.codigo_referencia in (%1) and (( p.tabela = 'NR' )")
                     .arg(parameters.join(QStringLiteral(", "))));
    lines.append(ProductQueryTables(config));
    lines.append(QStringLiteral(") order by p.codigo_referencia, p.Codigo"));
    return lines.join(QLatin1Char('\n'));
}

QString ProductQuerySql(const ColumnConfig& config) {
    QStringList lines = ProductQueryHead(false);
    lines.append(QStringLiteral("Where p.codigo_referencia = :Codigo  and (( p.tabela = 'NR' )"));
    lines.append(ProductQueryTables(config));
    lines.append(QStringLiteral(") order by 1"));
    return lines.join(QLatin1Char('\n'));
}

namespace {

struct ProductRow {
    int code = 0;
    QString description;
    QVariant price[6];
    QVariant previous[6];
    double minimum = 0;
    double minimum2 = 0;
};

ProductRow ReadProductRow(const Record& record) {
    ProductRow row;
    row.code = record.value(0).toInt();
    row.description = (record.value(1).toString() + QLatin1Char(' ') + record.value(2).toString() +
                       QLatin1Char(' ') + record.value(3).toString());
    for (int i = 0; i < 6; ++i) {
        row.price[i] = record.value(5 + i);
        row.previous[i] = record.value(11 + i);
    }
    row.minimum = record.value(17).toDouble();
    row.minimum2 = record.value(18).toDouble();
    return row;
}

// The products of the rows, read a block of rows at a time: when a row's code has not been
// read yet, the codes of the rows from it on (up to kBlockCodes different ones) are read in
// one statement, which answers each code with the rows its own product query gives, in the
// same order. What watches the connection's statements (statementRan) sees, as before, the
// product query of each row when the row is reached, and not the block read. The import holds the
// connection's reads open (ActionReads), so that the blocks are read in one read transaction and
// each statement is prepared once: the placeholders come in a few fixed counts, the unused ones
// bound to a code of the block again.
class ProductBlockReader {
  public:
    static constexpr int kBlockCodes = kImportBlockCodes;

    ProductBlockReader(Connection& connection, const ColumnConfig& config)
        : connection_(connection),
          config_(config),
          rowSql_(ProductQuerySql(config)),
          reads_(connection) {}

    // The rows of `code`; `ahead` gives the codes of the rows from this one on, this one's
    // first, when they must be read.
    template <typename Ahead>
    const std::vector<ProductRow>& Run(int code, Ahead&& ahead) {
        auto found = block_.constFind(code);
        if (found == block_.constEnd()) {
            ReadBlock(ahead(kBlockCodes));
            found = block_.constFind(code);
        }
        if (connection_.statementRan)
            connection_.statementRan(rowSql_, {{QStringLiteral("Codigo"), code}});
        return *found;
    }

  private:
    void ReadBlock(const std::vector<int>& codes) {
        block_.clear();
        for (int code : codes) block_.insert(code, {});
        static constexpr int kSizes[] = {1, 8, 64, kBlockCodes};
        int size = kBlockCodes;
        for (int s : kSizes)
            if (s >= static_cast<int>(codes.size())) {
                size = s;
                break;
            }
        QString& sql = sql_[size];
        if (sql.isEmpty()) sql = ProductBlockSql(config_, size);
        Statement statement(connection_, sql);
        for (int i = 0; i < size; ++i)
            statement.Bind(CodeParameter(i), codes[i < static_cast<int>(codes.size()) ? i : 0]);
        Rows rows;
        {
            struct Quiet {
                Connection& connection;
                decltype(Connection::statementRan) watcher;
                ~Quiet() { connection.statementRan = std::move(watcher); }
            } quiet{connection_, std::exchange(connection_.statementRan, nullptr)};
            rows = statement.Select();
        }
        for (const Record& record : rows) {
            const auto owner = block_.find(record.value(19).toInt());
            if (owner != block_.end()) owner->push_back(ReadProductRow(record));
        }
    }

    Connection& connection_;
    const ColumnConfig& config_;
    QString rowSql_;
    ActionReads reads_;
    QHash<int, std::vector<ProductRow>> block_;
    QHash<int, QString> sql_;
};

QString Address(const QString& letters, int row) {
    return letters.trimmed() + QString::number(row);
}

std::optional<long long> WholeNumber(const CellValue& cell) {
    if (cell.isOther()) return std::nullopt;
    if (cell.isNumber()) {
        if (cell.number != std::trunc(cell.number) || std::fabs(cell.number) > 2147483647.0)
            return std::nullopt;
        return static_cast<long long>(cell.number);
    }
    const QByteArray bytes = cell.text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+') ++begin;
    long long value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (begin == end || result.ec != std::errc() || result.ptr != end ||
        std::llabs(value) > 2147483647LL)
        return std::nullopt;
    return value;
}

class RowReader {
  public:
    RowReader(const Workbook& book, const ImportSettings& settings)
        : book_(book), locale_(settings.locale) {}

    const CellValue& Cell(const QString& letters, int row) const {
        return book_.Cell(Address(letters, row));
    }
    QString Text(const QString& letters, int row) const {
        return CellText(Cell(letters, row), locale_);
    }

    // The code cell as an integer: an empty cell (or one of blanks only) is 0.
    int Code(const QString& letters, int row) const {
        const CellValue& cell = Cell(letters, row);
        if (cell.isEmpty() || (cell.isText() && cell.text.trimmed().isEmpty())) return 0;
        const auto value = WholeNumber(cell);
        if (!value)
            throw AppError(QStringLiteral("o código \"%1\" da célula %2 não é um número inteiro.")
                               .arg(CellText(cell, locale_), Address(letters, row)));
        return static_cast<int>(*value);
    }

    // An integer column of the item (origin, flag 6): empty is null.
    QVariant Integer(const QString& letters, int row, const QString& what) const {
        const CellValue& cell = Cell(letters, row);
        if (cell.isEmpty() || (cell.isText() && cell.text.trimmed().isEmpty())) return {};
        const auto value = WholeNumber(cell);
        if (!value)
            throw AppError(QStringLiteral("%1 \"%2\" da célula %3 não é um número inteiro.")
                               .arg(what, CellText(cell, locale_), Address(letters, row)));
        return static_cast<int>(*value);
    }

    // A price cell that is not blank: a number cell as it is, a text read in the locale. A
    // date, a true/false value or an error is no price, nor is a number no price cell holds.
    double Price(const QString& letters, int row) const {
        const CellValue& cell = Cell(letters, row);
        bool ok = cell.isNumber();
        double value = cell.number;
        if (cell.isText()) value = locale_.toDouble(cell.text.trimmed(), &ok);
        if (!ok || !std::isfinite(value))
            throw AppError(QStringLiteral("o preço \"%1\" da célula %2 não é um número.")
                               .arg(cell.text, Address(letters, row)));
        if (std::fabs(value) >= static_cast<double>(kLargestDecimal))
            throw AppError(QStringLiteral("o preço \"%1\" da célula %2 está fora do intervalo: "
                                          "o maior preço aceito é 99.999.999.999.999,99.")
                               .arg(Shown(cell), Address(letters, row)));
        return value;
    }

    // A text column of the item: the cell's text, or the number's as the list keeps it. A
    // date, a true/false value or an error is refused, and so is a number longer than the
    // field (a text is cut to it when stored).
    QString Field(const QString& letters, int row, const QString& what, int size) const {
        const CellValue& cell = Cell(letters, row);
        if (cell.isOther())
            throw AppError(QStringLiteral("%1 \"%2\" da célula %3 %4, não um texto.")
                               .arg(what, cell.text, Address(letters, row), KindOf(cell)));
        const QString text = CellText(cell, locale_);
        if (cell.isNumber() && text.size() > size)
            throw AppError(
                QStringLiteral("%1 \"%2\" da célula %3 não cabe no campo (até %4 caractere(s)).")
                    .arg(what, Shown(cell), Address(letters, row))
                    .arg(size));
        return text;
    }

    // The company of a row, to be compared with the store's: a date, a true/false value or a
    // formula's error names no store (a lookup that found none shows "#N/A"), so the row is
    // another store's, not a damaged sheet.
    QString CompanyField(const QString& letters, int row, int size) const {
        const CellValue& cell = Cell(letters, row);
        if (cell.isOther()) return cell.text.isEmpty() ? QStringLiteral("#") : cell.text;
        return Field(letters, row, QStringLiteral("a empresa"), size);
    }

    // A quantity: empty, or a whole number of 0 to 999999, kept as its digits.
    QString Quantity(const QString& letters, int row) const {
        const CellValue& cell = Cell(letters, row);
        if (cell.isEmpty() || (cell.isText() && cell.text.trimmed().isEmpty())) return {};
        std::optional<QString> quantity;
        if (cell.isNumber() && cell.number == std::trunc(cell.number) && cell.number >= 0 &&
            cell.number <= kLargestListQuantity)
            quantity = QString::number(static_cast<int>(cell.number));
        else if (cell.isText())
            quantity = ListQuantity(cell.text);
        if (!quantity)
            throw AppError(QStringLiteral("a quantidade \"%1\" da célula %2 não é um número "
                                          "inteiro de 0 a %3.")
                               .arg(Shown(cell), Address(letters, row))
                               .arg(kLargestListQuantity));
        return *quantity;
    }

  private:
    // A cell in a message: a huge number short ("1e+300"), anything else as the list reads it.
    QString Shown(const CellValue& cell) const {
        if (cell.isNumber() && std::fabs(cell.number) >= 1e15)
            return QString::number(cell.number, 'g', 6)
                .replace(QLatin1Char('.'), locale_.decimalPoint());
        return CellText(cell, locale_);
    }
    static QString KindOf(const CellValue& cell) {
        switch (cell.kind) {
            case CellValue::Kind::Date:
                return QStringLiteral("é uma data");
            case CellValue::Kind::Boolean:
                return QStringLiteral("é um valor lógico");
            default:
                return QStringLiteral("é um erro de fórmula");
        }
    }
    const Workbook& book_;
    QLocale locale_;
};

// A configured letter must name a column; an empty one means the sheet has no such column.
void CheckLetters(const ColumnConfig& config) {
    auto check = [](const QString& letters, const QString& what) {
        if (!letters.trimmed().isEmpty() && ColumnNumber(letters.trimmed()) == 0)
            throw AppError(QStringLiteral("A coluna \"%1\" informada para %2 na configuração não "
                                          "é uma coluna de planilha (use letras de A a XFD).")
                               .arg(letters, what));
    };
    if (config.Codigo.trimmed().isEmpty() || config.Empresa.trimmed().isEmpty())
        throw AppError(
            QStringLiteral("Informe na configuração as colunas de Código e de Empresa "
                           "da planilha."));
    check(config.Codigo, QStringLiteral("Código"));
    check(config.Empresa, QStringLiteral("Empresa"));
    check(config.Origem, QStringLiteral("Origem"));
    for (int i = 0; i < 6; ++i) check(config.Flag[i], QStringLiteral("Flag %1").arg(i + 1));
    check(config.ABC, QStringLiteral("ABC"));
    check(config.Compras1, QStringLiteral("Ref. Qtd. Chd."));
    check(config.Compras2, QStringLiteral("Ref. Vlr. Chd."));
    check(config.Compras3, QStringLiteral("S/N"));
    check(config.Obs, QStringLiteral("Obs."));
    for (int g = 0; g < kGroupCount; ++g) {
        const TTabela& t = config.Tabelas[g];
        for (int i = 0; i < 6; ++i)
            check(t.Preco[i], QStringLiteral("Preço %1 de %2").arg(i + 1).arg(GroupSection(g)));
        check(t.EntraSaiTabela, QStringLiteral("Tabela S/N de %1").arg(GroupSection(g)));
        check(t.Quantidade, QStringLiteral("Quantidade de %1").arg(GroupSection(g)));
    }
}

bool Configured(const QString& letters) {
    return !letters.trimmed().isEmpty();
}

class Importer {
  public:
    Importer(const Workbook& book, const ImportSettings& settings, Connection& connection,
             Prompts& prompts, BatchList& list)
        : settings_(settings),
          config_(settings.config),
          cells_(book, settings),
          usePrevious_(UsePreviousPrices(settings.config)),
          store_(settings.storeName.trimmed().toUpper()),
          query_(connection, settings.config),
          prompts_(prompts),
          list_(list) {}

    // The store's company cell of a row as the import reads it.
    QString Company(int row) const {
        return cells_.CompanyField(config_.Empresa, row, FieldOf(Empresa).size).trimmed().toUpper();
    }
    bool ForTheStore(const QString& company) const { return company == store_; }

    void HandleRow(int code, const QString& company, int row) {
        const std::vector<ProductRow>& products =
            query_.Run(code, [&](int most) { return CodesFrom(row, most); });
        if (products.empty()) {
            prompts_.Message(QStringLiteral("Código ") + QString::number(code) +
                                 QStringLiteral(" não encontrado"),
                             MessageIcon::Error);
            return;
        }
        int lastRefusedCode = 0;
        for (const ProductRow& product : products) {
            const int cn = product.code;
            const bool reference = cn == code;
            double novo[6] = {0, 0, 0, 0, 0, 0};
            const int group = std::max(GroupOfCode(cn), static_cast<int>(GroupNormal));
            const TTabela& table = config_.Tabelas[group];

            if (table.HasPrices && !usePrevious_) {
                for (int i = 0; i < 6; ++i) {
                    if (!Configured(table.Preco[i])) continue;
                    if (!IsBlankCell(cells_.Cell(table.Preco[i], row)))
                        novo[i] = cells_.Price(table.Preco[i], row);
                }
            }
            if (!table.HasPrices && usePrevious_) {
                for (int i = 0; i < 6; ++i)
                    if (!product.previous[i].isNull() && product.previous[i].toDouble() > 0)
                        novo[i] = product.previous[i].toDouble();
            }
            QString tableMark;
            if (Configured(table.EntraSaiTabela) && !reference)
                tableMark = cells_
                                .Field(table.EntraSaiTabela, row,
                                       QStringLiteral("a marca de tabela"), FieldOf(Tabela).size)
                                .trimmed()
                                .toUpper();

            QString flags[6];
            QVariant flag6;
            QString abc, compras[3], obs;
            if (reference) {
                // Flag 6 is a whole number; it is read as one before its text is taken.
                if (Configured(config_.Flag[5]))
                    flag6 = cells_.Integer(config_.Flag[5], row, QStringLiteral("o Flag 6"));
                for (int i = 0; i < 6; ++i)
                    if (Configured(config_.Flag[i]))
                        flags[i] = i == 5 ? cells_.Text(config_.Flag[i], row)
                                          : cells_.Field(config_.Flag[i], row,
                                                         QStringLiteral("o Flag %1").arg(i + 1),
                                                         FieldOf(Flag1 + i).size);
                if (Configured(config_.ABC))
                    abc = cells_.Field(config_.ABC, row, QStringLiteral("a classe ABC"),
                                       FieldOf(ABC).size);
                const QString* purchase[3] = {&config_.Compras1, &config_.Compras2,
                                              &config_.Compras3};
                for (int i = 0; i < 3; ++i)
                    if (Configured(*purchase[i]))
                        compras[i] = cells_.Field(*purchase[i], row,
                                                  QStringLiteral("o Compras %1").arg(i + 1),
                                                  FieldOf(Compras1 + i).size);
                if (Configured(config_.Obs))
                    obs = cells_.Field(config_.Obs, row, QStringLiteral("a observação"),
                                       FieldOf(Obs).size);
            }

            bool anything = !tableMark.isEmpty() || !abc.isEmpty() || !obs.isEmpty();
            for (int i = 0; i < 6; ++i) anything = anything || novo[i] != 0 || !flags[i].isEmpty();
            for (const QString& c : compras) anything = anything || !c.isEmpty();
            if (!anything) continue;  // the origin alone makes no item
            // Read before the item is added, so that a refused quantity leaves no half item.
            QString quantity;
            if (!reference && Configured(table.Quantidade))
                quantity = cells_.Quantity(table.Quantidade, row);

            // Read as a number only for a row that becomes an item: a bad origin on a row
            // that gives nothing else does not end the import.
            QVariant origin;
            if (reference && Configured(config_.Origem))
                origin = cells_.Integer(config_.Origem, row, QStringLiteral("a origem"));

            const int item = list_.Append();
            list_.Set(item, CodRef, code);
            list_.Set(item, Codigo, cn);
            list_.Set(item, Produto, product.description);
            for (int i = 0; i < 6; ++i) {
                list_.Set(item, Preco1 + i, product.price[i]);
                list_.Set(item, NovoPreco1 + i, novo[i]);
            }
            list_.Set(item, PrecoMinimo, product.minimum);
            list_.Set(item, PrecoMinimo2, product.minimum2);
            list_.Set(item, Perc, settings_.increase);
            list_.Set(item, Empresa, company);
            if (reference) {
                list_.Set(item, Origem, origin);
                for (int i = 0; i < 5; ++i)
                    if (Configured(config_.Flag[i])) list_.Set(item, Flag1 + i, flags[i]);
                list_.Set(item, Flag6, flag6);
                if (Configured(config_.Compras1))
                    list_.Set(item, Compras1, compras[0].trimmed().toUpper());
                if (Configured(config_.Compras2))
                    list_.Set(item, Compras2, compras[1].trimmed().toUpper());
                if (Configured(config_.Compras3))
                    list_.Set(item, Compras3, compras[2].trimmed().toUpper());
            }
            list_.Set(item, ABC,
                      reference && Configured(config_.ABC) ? abc.trimmed().toUpper()
                                                           : QStringLiteral("-"));
            list_.Set(item, Obs,
                      reference && Configured(config_.Obs) ? obs.trimmed().toUpper()
                                                           : QStringLiteral("-"));
            list_.Set(item, Tabela, tableMark);
            list_.Set(item, RegraPrecoCalculo, table.RegraPrecoCalculo);
            if (!reference && Configured(table.Quantidade)) list_.Set(item, Quantidade, quantity);

            if (table.HasPrices && product.minimum > 0 && product.minimum2 > 0 &&
                settings_.obeyMinimum) {
                bool refused = novo[0] > 0 && novo[0] < product.minimum;
                for (int i = 1; i < 6; ++i)
                    refused = refused || (novo[i] > 0 && novo[i] < product.minimum2);
                refused = refused || (lastRefusedCode > 0 && lastRefusedCode == code);
                if (refused) {
                    list_.Set(item, Calculado, kCalculatedNo);
                    lastRefusedCode = code;
                }
            }
            ++added_;
        }
    }

    const RowReader& Cells() const { return cells_; }
    int Added() const { return added_; }

  private:
    const ImportSettings& settings_;
    const ColumnConfig& config_;
    RowReader cells_;
    bool usePrevious_;
    // The codes of the store's rows from `row` on, as the import will reach them, up to
    // `most` different ones: the reading ahead stops where the import stops (the row with
    // an empty code) and before a row whose code or company cell it would refuse.
    std::vector<int> CodesFrom(int row, int most) const {
        std::vector<int> codes;
        QSet<int> seen;
        for (; row <= kMaxSheetRow && static_cast<int>(codes.size()) < most; ++row) {
            int code = 0;
            bool store = false;
            try {
                code = cells_.Code(config_.Codigo, row);
                store = ForTheStore(Company(row));
            } catch (const std::exception&) {
                break;
            }
            if (store && !seen.contains(code)) {
                seen.insert(code);
                codes.push_back(code);
            }
            if (cells_.Text(config_.Codigo, row).trimmed().isEmpty()) break;
        }
        return codes;
    }

    QString store_;
    ProductBlockReader query_;
    Prompts& prompts_;
    BatchList& list_;
    int added_ = 0;
};

QString Items(int count) {
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 itens").arg(count);
}

}  // namespace

ImportResult ImportSpreadsheet(const QString& file, const ImportSettings& settings,
                               Connection& connection, Prompts& prompts, BatchList& list,
                               ImportProgress* progress) {
    const ColumnConfig& config = settings.config;
    CheckLetters(config);
    Workbook book = Workbook::Open(file);
    book.SelectSheet(config.Aba);
    list.Clear();

    // The items are gathered apart and handed to the list once, when the import ends in any
    // way: a list shown in a grid would otherwise be laid out again for every field of every
    // item.
    BatchList staged;
    struct Publish {
        BatchList& from;
        BatchList& to;
        ~Publish() { to.Replace(from.Items()); }
    } publish{staged, list};
    Importer importer(book, settings, connection, prompts, staged);
    const int lastRow = book.LastRow();
    ImportResult result;
    int row = std::max(config.Cabecalho, 0);
    for (;;) {
        // No sheet has a row past its last: there the list ends, as at an empty code cell.
        if (row >= kMaxSheetRow) break;
        if (progress && progress->CancelRequested()) {
            result.cancelled = true;
            result.status = QStringLiteral(
                                "Importação cancelada antes da linha %1: %2 já "
                                "importado(s) fica(m) na lista.")
                                .arg(row + 1)
                                .arg(Items(staged.Count()));
            break;
        }
        ++row;
        if (progress) progress->RowReached(row, lastRow, staged.Count());
        result.lastRowRead = row;
        try {
            const int code = importer.Cells().Code(config.Codigo, row);
            const QString company = importer.Company(row);
            if (importer.ForTheStore(company)) {
                importer.HandleRow(code, company, row);
                prompts.ProcessPendingEvents();
            }
        } catch (const std::exception& error) {
            throw AppError(QStringLiteral("Erro: ") + ExceptionMessage(error));
        }
        if (importer.Cells().Text(config.Codigo, row).trimmed().isEmpty()) break;
    }
    // The rows read after the heading, without the empty row that ended the reading.
    if (!result.cancelled)
        result.status = QStringLiteral("Importação concluída: %1 de %2 linha(s) da planilha.")
                            .arg(Items(staged.Count()))
                            .arg(std::max(row - 1 - std::max(config.Cabecalho, 0), 0));
    return result;
}

}  // namespace quiravo
