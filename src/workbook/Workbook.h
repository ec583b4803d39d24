// A buyer's workbook read into memory: sheets chosen by number, cells read by address.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/AppError.h"

namespace quiravo {

// A workbook that cannot be opened, is in no known format, is damaged inside or lacks the
// sheet asked for. The message names the file and what is wrong.
class WorkbookError : public AppError {
  public:
    using AppError::AppError;
};

// What a cell holds: nothing, a number, or a text (exactly as stored, blanks kept); or a
// value that is neither, which the spreadsheet keeps apart from its numbers: a date or time
// (`number` its serial day count from 30/12/1899, `text` as shown, "15/01/2024"), a
// true/false value (1 or 0, "VERDADEIRO" or "FALSO") or a formula's error ("#N/A").
struct CellValue {
    enum class Kind { Empty, Number, Text, Date, Boolean, Error };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text;

    static CellValue Num(double value) { return {Kind::Number, value, {}}; }
    static CellValue Txt(const QString& value) { return {Kind::Text, 0, value}; }
    static CellValue Date(double serial);
    static CellValue Bool(bool value);
    static CellValue Err(const QString& shown) { return {Kind::Error, 0, shown}; }
    bool isEmpty() const { return kind == Kind::Empty; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isText() const { return kind == Kind::Text; }
    // A date, a true/false value or an error: what no column of a list takes.
    bool isOther() const { return kind >= Kind::Date; }
    bool operator==(const CellValue&) const = default;
};

// The cells of one sheet, rows and columns counted from 1; only cells with a value are kept.
class SheetCells {
  public:
    void Set(int row, int column, CellValue value);
    const CellValue& At(int row, int column) const;
    qsizetype Count() const { return cells_.size(); }
    // The last row that holds a cell (0 for an empty sheet).
    int LastRow() const { return lastRow_; }
    // Every cell with a value, in no particular order: f(row, column, value).
    template <typename F>
    void ForEach(F f) const {
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
            f(static_cast<int>(it.key() >> 32), static_cast<int>(it.key() & 0xFFFFFFFFu), *it);
    }

  private:
    static quint64 Key(int row, int column) {
        return (static_cast<quint64>(static_cast<quint32>(row)) << 32) |
               static_cast<quint32>(column);
    }
    QHash<quint64, CellValue> cells_;
    int lastRow_ = 0;
};

// The largest sheet a spreadsheet program makes: its last row and its last column.
constexpr int kMaxSheetRow = 1048576;
constexpr int kMaxSheetColumn = 16384;

// "A" -> 1, "Z" -> 26, "AA" -> 27; 0 when the text is not a column name.
int ColumnNumber(const QString& letters);
// 1 -> "A", 28 -> "AB".
QString ColumnLetters(int column);
// "AB12" -> row 12, column 28; false when the text is not a cell address.
bool ParseCellAddress(const QString& address, int* row, int* column);

enum class WorkbookFormat { Xlsx, Ods, Xls, Csv };

// One reader per file format: it lists the sheets and parses one on demand.
class WorkbookSource {
  public:
    virtual ~WorkbookSource() = default;
    virtual QStringList SheetNames() const = 0;
    // index counts from 0; throws WorkbookError when the sheet is damaged.
    virtual SheetCells ReadSheet(int index) = 0;
};

class Workbook {
  public:
    // Opens the file and reads its list of sheets; no sheet is parsed before one is selected.
    static Workbook Open(const QString& path);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    const QString& Path() const { return path_; }
    WorkbookFormat Format() const { return format_; }
    int SheetCount() const { return sheetNames_.size(); }
    const QStringList& SheetNames() const { return sheetNames_; }

    // number counts from 1, as the sheet tabs do. The sheet is parsed once; selecting it
    // again costs nothing.
    void SelectSheet(int number);
    int SelectedSheet() const { return selected_ + 1; }
    // The selected sheet's last row with a cell.
    int LastRow() const;
    // The selected sheet's cells.
    const SheetCells& Sheet() const;

    // A cell of the selected sheet by address ("B7"); throws WorkbookError for an address
    // that names no cell.
    const CellValue& Cell(const QString& address) const;
    const CellValue& Cell(int row, int column) const;

  private:
    Workbook(QString path, WorkbookFormat format, std::unique_ptr<WorkbookSource> source);
    QString path_;
    WorkbookFormat format_;
    std::unique_ptr<WorkbookSource> source_;
    QStringList sheetNames_;
    std::vector<std::unique_ptr<SheetCells>> sheets_;
    int selected_ = -1;
};

namespace workbook_detail {
// "2024-01-15", "2024-01-15T10:30:00" or "2024-01-15 10:30:00" as a serial day count;
// nothing for another text.
std::optional<double> SerialOfDateTime(QStringView text);
// "10:30:00" or "PT10H30M00S" as a fraction of a day; nothing for another text.
std::optional<double> SerialOfTime(QStringView text);
// The file as the messages name it.
QString Shown(const QString& path);
[[noreturn]] void Damaged(const QString& path, const QString& what);

// What one workbook may make the program hold, far above any buyer's sheet (a few tens of
// thousands of rows): a file past it is refused, naming the limit, before it is kept.
constexpr qint64 kMaxCells = 4000000;
constexpr qint64 kMaxTextCharacters = 100000000;
class CellBudget {
  public:
    explicit CellBudget(QString path) : path_(std::move(path)) {}
    // About to keep `count` more cells / `characters` more characters of text.
    void Cells(qint64 count);
    void Text(qint64 characters);

  private:
    QString path_;
    qint64 cells_ = 0;
    qint64 text_ = 0;
};
}  // namespace workbook_detail

}  // namespace quiravo
