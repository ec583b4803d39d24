/*
 * Opens a spreadsheet of any supported format and gives its cells by row and column or by address.
 * Workbook::Open chooses a reader from the file's first bytes, or from its extension when they
 * match no signature, and the reader supplies sheet names at once and cells on request.
 * SelectSheet must come before cells are read, since until then every valid lookup finds an empty
 * cell. The helpers in workbook_detail serve the readers: limits on size, and dates and times
 * turned into day serials. Failures reach the caller as WorkbookError with a Portuguese message.
 */
#include "workbook/Workbook.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <cmath>

#include "workbook/CsvReader.h"
#include "workbook/OdsReader.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsxReader.h"
#include "workbook/ZipPackage.h"

namespace quiravo {

namespace workbook_detail {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void Damaged(const QString& path, const QString& what) {
    throw WorkbookError(
        QStringLiteral("A planilha \"%1\" está danificada: %2.").arg(Shown(path), what));
}

// Adds to a running total for the whole file and throws once it passes the limit; exactly
// kMaxCells is still accepted. Readers must call this before storing the cells, as OdsReader does
// for repeated rows, so that a small file declaring huge repeats fails before memory is spent.
void CellBudget::Cells(qint64 count) {
    cells_ += count;
    if (count > kMaxCells || cells_ > kMaxCells)
        throw WorkbookError(
            QStringLiteral("A planilha \"%1\" é grande demais para importar: ela "
                           "passa de %2 células preenchidas.")
                .arg(Shown(path_),
                     QLocale(QLocale::Portuguese, QLocale::Brazil).toString(kMaxCells)));
}

void CellBudget::Text(qint64 characters) {
    text_ += characters;
    if (characters > kMaxTextCharacters || text_ > kMaxTextCharacters)
        throw WorkbookError(
            QStringLiteral("A planilha \"%1\" é grande demais para importar: ela "
                           "passa de %2 caracteres de texto.")
                .arg(Shown(path_),
                     QLocale(QLocale::Portuguese, QLocale::Brazil).toString(kMaxTextCharacters)));
}

}  // namespace workbook_detail

namespace workbook_detail {

namespace {

const QDate kSerialZero(1899, 12, 30);

}  // namespace

// Counts days from 30/12/1899, with the time as a fraction of a day: "1900-01-01" gives 2 and
// "2024-01-01T12:00:00" gives 45292.5. Text that is not an ISO date, or has anything but a valid
// time after it, gives nullopt.
std::optional<double> SerialOfDateTime(QStringView text) {
    const QDate date = QDate::fromString(text.left(10).toString(), Qt::ISODate);
    if (text.size() < 10 || !date.isValid()) return std::nullopt;
    double serial = static_cast<double>(kSerialZero.daysTo(date));
    if (text.size() > 10) {
        if (text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' ')) return std::nullopt;
        const auto time = SerialOfTime(text.mid(11));
        // SerialOfTime also accepts durations of a day or more; after a date these would move it
        // to another day, so they are refused.
        if (!time || *time >= 1) return std::nullopt;
        serial += *time;
    }
    return serial;
}

// Returns a fraction of a day from either a duration or a clock text: "PT10H30M00S" and "10:30"
// both give 37800 / 86400 = 0.4375. Hours may pass 24, so "36:00" gives 1.5.
std::optional<double> SerialOfTime(QStringView text) {
    double hours = 0, minutes = 0, seconds = 0;
    bool ok = true;
    if (text.startsWith(QLatin1String("PT"))) {
        // An office duration: PT10H30M00S, any part left out.
        double* part = nullptr;
        // `start` marks where the current number begins. Each unit letter closes the number before
        // it, and a letter with no number in front fails the conversion.
        qsizetype start = 2;
        for (qsizetype i = 2; i < text.size() && ok; ++i) {
            const QChar ch = text[i];
            if (ch == QLatin1Char('H'))
                part = &hours;
            else if (ch == QLatin1Char('M'))
                part = &minutes;
            else if (ch == QLatin1Char('S'))
                part = &seconds;
            else
                continue;
            *part = text.mid(start, i - start).toDouble(&ok);
            start = i + 1;
        }
        // Refuses "PT" with no parts at all, and digits left without a unit, as in "PT10H30".
        if (!ok || !part || start != text.size()) return std::nullopt;
    } else {
        const auto pieces = text.split(QLatin1Char(':'));
        if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
        bool h = false, m = false, sOk = true;
        hours = pieces[0].toDouble(&h);
        minutes = pieces[1].toDouble(&m);
        if (pieces.size() == 3) seconds = pieces[2].toDouble(&sOk);
        if (!h || !m || !sOk) return std::nullopt;
    }
    const double serial = (hours * 3600 + minutes * 60 + seconds) / 86400;
    if (!std::isfinite(serial) || serial < 0 || serial > 1e6) return std::nullopt;
    return serial;
}

}  // namespace workbook_detail

using workbook_detail::Shown;

// Keeps the serial as given and adds the text to show for it: 0.4375 becomes "10:30:00", 45292
// becomes "01/01/2024" and 45292.5 becomes "01/01/2024 12:00:00".
CellValue CellValue::Date(double serial) {
    // As the spreadsheet shows it in Brazil: the day, the time of day when there is one.
    QString shown;
    // The bound keeps the conversions below within range; beyond it only the text is replaced, not
    // the serial.
    if (std::isfinite(serial) && std::fabs(serial) < 3e6) {
        const double day = std::floor(serial);
        const auto seconds = static_cast<int>(std::lround((serial - day) * 86400)) % 86400;
        const QTime time = QTime(0, 0).addSecs(seconds);
        const QDate date = workbook_detail::kSerialZero.addDays(static_cast<qint64>(day));
        if (day == 0 && seconds > 0)
            shown = time.toString(QStringLiteral("HH:mm:ss"));
        else if (seconds == 0)
            shown = date.toString(QStringLiteral("dd/MM/yyyy"));
        else
            shown = date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                    time.toString(QStringLiteral("HH:mm:ss"));
    } else {
        shown = QStringLiteral("(data inválida)");
    }
    return {Kind::Date, serial, shown};
}

CellValue CellValue::Bool(bool value) {
    return {Kind::Boolean, value ? 1.0 : 0.0,
            value ? QStringLiteral("VERDADEIRO") : QStringLiteral("FALSO")};
}

// Storing an empty value erases the cell, so the map holds filled cells only. The last row never
// moves back: it stays the highest row ever filled, even after that cell is erased.
void SheetCells::Set(int row, int column, CellValue value) {
    if (value.isEmpty())
        cells_.remove(Key(row, column));
    else {
        cells_.insert(Key(row, column), std::move(value));
        lastRow_ = std::max(lastRow_, row);
    }
}

// An absent cell yields one shared empty value, so the reference is valid in both cases.
const CellValue& SheetCells::At(int row, int column) const {
    static const CellValue empty;
    const auto it = cells_.constFind(Key(row, column));
    return it == cells_.cend() ? empty : *it;
}

// Reads letters as base 26 with digits from 1 to 26, in either case: "AB" is 1 * 26 + 2 = 28. Zero
// means no valid column. Three letters at most keep the number far from overflow.
int ColumnNumber(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int number = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < 'A' || u > 'Z') return 0;
        number = number * 26 + (u - 'A' + 1);
    }
    return number <= kMaxSheetColumn ? number : 0;
}

// The inverse of ColumnNumber. Digits start at 1, hence the subtraction before each division: 28
// gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A". Zero or less gives an empty text.
QString ColumnLetters(int column) {
    QString letters;
    for (; column > 0; column = (column - 1) / 26) letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

// Splits "AB12" into column 28 and row 12. The outputs are written only on success, so a caller's
// values survive a refused address.
bool ParseCellAddress(const QString& address, int* row, int* column) {
    qsizetype split = 0;
    while (split < address.size() && address[split].isLetter()) ++split;
    const int col = ColumnNumber(address.left(split));
    if (col == 0 || split == address.size()) return false;
    long long r = 0;
    for (qsizetype i = split; i < address.size(); ++i) {
        const char16_t u = address[i].unicode();
        if (u < '0' || u > '9') return false;
        r = r * 10 + (u - '0');
        // Tested at each digit, so a long run of digits stops here before it can overflow.
        if (r > kMaxSheetRow) return false;
    }
    if (r < 1) return false;
    *row = static_cast<int>(r);
    *column = col;
    return true;
}

namespace {

bool HasTextExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
}

[[noreturn]] void CannotOpen(const QString& path, const QString& why) {
    throw WorkbookError(
        QStringLiteral("Não foi possível abrir a planilha \"%1\": %2.").arg(Shown(path), why));
}

[[noreturn]] void UnknownFormat(const QString& path) {
    throw WorkbookError(QStringLiteral("O arquivo \"%1\" não é uma planilha em formato conhecido "
                                       "(xlsx, ods, xls ou csv).")
                            .arg(Shown(path)));
}

}  // namespace

// Signatures are tried before the extension, so a zip-based workbook named .csv is still read as a
// workbook. Plain text has no signature, which leaves the extension as its only sign. An empty
// .csv or .txt therefore goes to CsvReader, and the empty-file message is for other extensions.
Workbook Workbook::Open(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) CannotOpen(path, QStringLiteral("o arquivo não existe"));
    if (info.isDir()) CannotOpen(path, QStringLiteral("é uma pasta, não um arquivo"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        CannotOpen(path, QStringLiteral("o arquivo não pôde ser lido (sem permissão ou em uso)"));
    const QByteArray head = file.read(8);
    file.close();

    static const QByteArray kZip("PK\x03\x04", 4);
    static const QByteArray kOle("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(kZip)) {
        auto package = std::make_unique<ZipPackage>(path);
        // The package is handed over only after a reader recognises it, so the next test still has
        // it to look at.
        if (OdsReader::Recognises(*package))
            return Workbook(path, WorkbookFormat::Ods,
                            std::make_unique<OdsReader>(std::move(package)));
        if (XlsxReader::Recognises(*package))
            return Workbook(path, WorkbookFormat::Xlsx,
                            std::make_unique<XlsxReader>(std::move(package)));
        UnknownFormat(path);
    }
    if (head.startsWith(kOle))
        return Workbook(path, WorkbookFormat::Xls, std::make_unique<XlsReader>(path));
    if (HasTextExtension(path))
        return Workbook(path, WorkbookFormat::Csv, std::make_unique<CsvReader>(path));
    if (head.isEmpty()) workbook_detail::Damaged(path, QStringLiteral("o arquivo está vazio"));
    UnknownFormat(path);
}

Workbook::Workbook(QString path, WorkbookFormat format, std::unique_ptr<WorkbookSource> source)
    : path_(std::move(path)), format_(format), source_(std::move(source)) {
    sheetNames_ = source_->SheetNames();
    if (sheetNames_.isEmpty())
        workbook_detail::Damaged(path_, QStringLiteral("ela não tem nenhuma aba de dados"));
    // One empty slot per sheet, filled by SelectSheet when that sheet is first chosen.
    sheets_.resize(sheetNames_.size());
}

Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

// Sheets are numbered from 1, as the user counts them.
void Workbook::SelectSheet(int number) {
    if (number < 1 || number > SheetCount()) {
        const QString count = SheetCount() == 1 ? QStringLiteral("só uma aba")
                                                : QStringLiteral("%1 abas").arg(SheetCount());
        throw WorkbookError(QStringLiteral("A planilha \"%1\" não tem a aba número %2: ela tem %3.")
                                .arg(Shown(path_))
                                .arg(number)
                                .arg(count));
    }
    const int index = number - 1;
    // Each sheet is asked of the source once and then kept. This is required, not just faster:
    // OdsReader moves its cells out, so a second read would not return them.
    if (!sheets_[index]) sheets_[index] = std::make_unique<SheetCells>(source_->ReadSheet(index));
    // Set last, so if reading throws, the earlier selection stays in force.
    selected_ = index;
}

// A malformed address throws, while a well-formed address of an unfilled cell returns the empty
// value.
const CellValue& Workbook::Cell(const QString& address) const {
    int row = 0, column = 0;
    if (!ParseCellAddress(address, &row, &column))
        throw WorkbookError(
            QStringLiteral("\"%1\" não é um endereço de célula válido (planilha \"%2\").")
                .arg(address, Shown(path_)));
    return Cell(row, column);
}

// The reference points at the kept copy, so selecting another sheet does not invalidate it. With
// no selection it is a shared empty sheet.
const SheetCells& Workbook::Sheet() const {
    static const SheetCells none;
    return selected_ < 0 ? none : *sheets_[selected_];
}

int Workbook::LastRow() const {
    return selected_ < 0 ? 0 : sheets_[selected_]->LastRow();
}

const CellValue& Workbook::Cell(int row, int column) const {
    static const SheetCells none;
    return (selected_ < 0 ? none : *sheets_[selected_]).At(row, column);
}

}  // namespace quiravo
