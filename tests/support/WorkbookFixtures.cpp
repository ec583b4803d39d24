/*
 * Writes the same sheet description as an .xlsx, .ods or .xls workbook, so that readers of each
 * format can be tested on known cells. The .xlsx goes through libxlsxwriter, the .ods is XML text
 * packed by WriteZip, and the .xls is built record by record and wrapped in a compound file. All
 * three take their cells from InOrder, because each is written from the top left onwards. Notes
 * and error values reach the .ods alone. Bad addresses and failed writes end in a
 * std::runtime_error.
 */
#include "support/WorkbookFixtures.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace quiravo::test {
namespace {

// Points into the sheet's own cell list, so it is valid only while that sheet lives and its list
// is unchanged.
struct Placed {
    int row, column;  // from 1
    const FixtureCell* cell;
};

// Parses each address and sorts by row, then by column, so B1 comes before A2. The writers rely on
// this order to work out gaps and to finish one row before the next. Two cells with the same
// address would come out in no defined order.
std::vector<Placed> InOrder(const FixtureSheet& sheet) {
    std::vector<Placed> out;
    for (const FixtureCell& cell : sheet.cells) {
        int row = 0, column = 0;
        if (!ParseCellAddress(cell.address, &row, &column))
            throw std::runtime_error("bad fixture address " + cell.address.toStdString());
        out.push_back({row, column, &cell});
    }
    std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return out;
}

QString XmlEscaped(const QString& text) {
    // Qt's HTML escaping covers <, >, & and the double quote, whose entities XML knows too, so the
    // result fits both element text and a quoted attribute.
    return text.toHtmlEscaped();
}

// Blanks as the office suite writes them: a run at either end of the text as <text:s/>,
// a run inside it as one literal blank and <text:s/> for the rest.
QString OdsParagraph(const QString& text) {
    // OpenDocument readers collapse plain white space, so blanks that must survive need <text:s/>.
    // An empty text still gives an empty paragraph.
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != QLatin1Char(' ')) {
            out += XmlEscaped(QString(text[i]));
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] == QLatin1Char(' ')) ++j;
        qsizetype run = j - i;
        // Two blanks in "a  b" span i = 1 to j = 3, so run is 2: one is written literally and the
        // other becomes <text:s/>. A single inner blank leaves run at 0 and adds no element, while
        // two leading blanks stay at 2 and become one <text:s text:c="2"/>.
        if (i > 0 && j < n) {
            out += QLatin1Char(' ');
            --run;
        }
        if (run == 1)
            out += QStringLiteral("<text:s/>");
        else if (run > 1)
            out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(run);
        i = j;
    }
    return QStringLiteral("<text:p>") + out + QStringLiteral("</text:p>");
}

// Seventeen significant digits bring any double back unchanged when it is read; 0.1 is written as
// 0.10000000000000001.
QString Decimal(double value) {
    return QString::number(value, 'g', 17);
}

// The text shown in the cell, without thousands separators: 1234.5 becomes "R$ 1234,50". The exact
// value travels in the office:value attribute.
QString BrazilianMoney(double value) {
    return QStringLiteral("R$ ") +
           QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Picks the element by the kind of value, and for numbers by the look as well. The typed value
// goes into an attribute and the visible text into <text:p>, so a reader may use either one. Kinds
// without a branch end as an empty cell.
QString OdsCell(const FixtureCell& cell) {
    QString note;
    if (!cell.note.isEmpty())
        note = QStringLiteral(
                   "<office:annotation><dc:creator>Comprador</dc:creator>"
                   "<text:p>%1</text:p></office:annotation>")
                   .arg(XmlEscaped(cell.note));
    if (cell.value.isNumber()) {
        // Value, note and shown text are filled in by one arg call, so a "%1" inside a note is not
        // taken for a place to fill.
        const QString v = Decimal(cell.value.number);
        switch (cell.look) {
            case FixtureCell::Look::Currency:
                return QStringLiteral(
                           "<table:table-cell table:style-name=\"ce2\" "
                           "office:value-type=\"currency\" office:currency=\"BRL\" "
                           "office:value=\"%1\" calcext:value-type=\"currency\">%2"
                           "<text:p>%3</text:p></table:table-cell>")
                    .arg(v, note, BrazilianMoney(cell.value.number));
            case FixtureCell::Look::Percent:
                // The attribute keeps the fraction and the text shows it times 100: 0.25 is
                // displayed as 25%.
                return QStringLiteral(
                           "<table:table-cell table:style-name=\"ce3\" "
                           "office:value-type=\"percentage\" office:value=\"%1\" "
                           "calcext:value-type=\"percentage\">%2<text:p>%3%</text:p>"
                           "</table:table-cell>")
                    .arg(v, note, QString::number(cell.value.number * 100));
            case FixtureCell::Look::Plain:
                return QStringLiteral(
                           "<table:table-cell office:value-type=\"float\" "
                           "office:value=\"%1\" calcext:value-type=\"float\">%2"
                           "<text:p>%3</text:p></table:table-cell>")
                    .arg(v, note, QString(v).replace(QLatin1Char('.'), QLatin1Char(',')));
        }
    }
    if (cell.value.kind == CellValue::Kind::Date) {
        // A time of day alone is a duration; a date keeps its time when it has one.
        const double days = std::floor(cell.value.number);
        // The fraction of the serial is the part of the day, rounded to whole seconds because a
        // double rarely holds a time exactly: 0.5 is 43200 seconds, 12:00.
        const QTime time =
            QTime(0, 0).addSecs(static_cast<int>(std::lround((cell.value.number - days) * 86400)));
        // A serial below 1 has no day part: 0.75 becomes PT18H00M00S.
        if (cell.value.number < 1)
            return QStringLiteral(
                       "<table:table-cell office:value-type=\"time\" office:time-value=\"%1\" "
                       "calcext:value-type=\"time\"><text:p>%2</text:p></table:table-cell>")
                .arg(time.toString(QStringLiteral("'PT'HH'H'mm'M'ss'S'")), cell.value.text);
        // Serials count days from 30 December 1899, which matches Excel's numbering from March
        // 1900 on. 45000 is 2023-03-15, and 45000.5 gives 2023-03-15T12:00:00.
        const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
        const QString value = days == cell.value.number
                                  ? day.toString(Qt::ISODate)
                                  : QDateTime(day, time).toString(Qt::ISODate);
        return QStringLiteral(
                   "<table:table-cell office:value-type=\"date\" office:date-value=\"%1\" "
                   "calcext:value-type=\"date\"><text:p>%2</text:p></table:table-cell>")
            .arg(value, cell.value.text);
    }
    if (cell.value.kind == CellValue::Kind::Boolean)
        return QStringLiteral(
                   "<table:table-cell office:value-type=\"boolean\" "
                   "office:boolean-value=\"%1\" calcext:value-type=\"boolean\">"
                   "<text:p>%2</text:p></table:table-cell>")
            .arg(cell.value.number != 0 ? QStringLiteral("true") : QStringLiteral("false"),
                 cell.value.text);
    // The cell holds a formula that yields an error, with an empty string value; the error's text
    // is seen only in the paragraph.
    if (cell.value.kind == CellValue::Kind::Error)
        return QStringLiteral(
                   "<table:table-cell table:formula=\"of:=NA()\" office:value-type=\"string\" "
                   "office:string-value=\"\" calcext:value-type=\"error\">"
                   "<text:p>%1</text:p></table:table-cell>")
            .arg(cell.value.text);
    if (cell.value.isText()) {
        // Each line of the text becomes a paragraph. Empty lines are kept by the split, so blank
        // lines inside a cell survive.
        QStringList lines = cell.value.text.split(QLatin1Char('\n'));
        QString paragraphs;
        for (const QString& line : lines) paragraphs += OdsParagraph(line);
        return QStringLiteral(
                   "<table:table-cell office:value-type=\"string\" "
                   "calcext:value-type=\"string\">%1%2</table:table-cell>")
            .arg(note, paragraphs);
    }
    return QStringLiteral("<table:table-cell/>");
}

// The Put functions append in little-endian order whatever the host's own order is, as both the
// .xls records and their container need.
void PutU16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void PutU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void PutDouble(QByteArray& out, double v) {
    quint64 bits;
    // Copies the bits of the double into an integer, so that its eight bytes can be put in order
    // like any other number.
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}
// Appends one .xls record: type, body length, body. The length has 16 bits and nothing here splits
// a long body into continuation records, so each body must fit in one record.
void Record(QByteArray& stream, quint16 type, const QByteArray& body) {
    PutU16(stream, type);
    PutU16(stream, static_cast<quint16>(body.size()));
    stream.append(body);
}
// Two bytes for each UTF-16 unit, with no byte order mark and no terminator; callers write the
// length themselves.
QByteArray Utf16(const QString& text) {
    QByteArray out;
    for (QChar ch : text) PutU16(out, ch.unicode());
    return out;
}

// One 128-byte entry of a compound file's directory (always black in the red-black tree).
QByteArray DirectoryEntry(const QString& name, quint8 type, quint32 child, quint32 start,
                          quint32 size) {
    QByteArray e;
    // The name field is 64 bytes, padded with zeros. Its length includes the two-byte terminator,
    // so "Workbook" takes 16 + 2 = 18 and an unused entry has 0. A name can have at most 31 units.
    QByteArray n = Utf16(name);
    e.append(n);
    e.append(QByteArray(64 - n.size(), '\0'));
    PutU16(e, name.isEmpty() ? 0 : static_cast<quint16>(n.size() + 2));
    e.append(static_cast<char>(type));
    e.append(static_cast<char>(1));  // black
    // No left or right sibling. The child below is the index of another directory entry, not a
    // sector.
    PutU32(e, 0xFFFFFFFF);
    PutU32(e, 0xFFFFFFFF);
    PutU32(e, child);
    // Class id, state bits and the two time stamps, all left at zero.
    e.append(QByteArray(16 + 4 + 16, '\0'));
    PutU32(e, start);
    PutU32(e, size);
    PutU32(e, 0);
    return e;
}

// The compound-file container of .xls with one stream, "Workbook", kept in ordinary
// 512-byte sectors (the stream is padded to pass 4 KiB).
QByteArray CompoundFile(QByteArray stream) {
    // The layout is fixed: header, then the FAT in sector 0, the directory in sector 1 and the
    // stream from sector 2 on. Sector numbers don't count the header.
    const quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
    const quint32 streamSize = stream.size();
    // The outer remainder keeps a stream that already fills its last sector from growing by
    // another 512 bytes. 5000 bytes get 120 more and make 10 sectors.
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 streamSectors = stream.size() / 512;
    // A FAT sector holds 128 entries of four bytes. The FAT and the directory use two, which
    // leaves 126 sectors, or 64512 bytes, for the stream.
    if (streamSectors + 2 > 128) throw std::runtime_error("xls fixture too large");

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    PutU16(header, 0x003E);
    PutU16(header, 0x0003);
    PutU16(header, 0xFFFE);
    // Sector sizes are given as powers of two: 9 for 512 bytes, and 6 on the next line for the 64
    // bytes of a mini sector.
    PutU16(header, 9);
    PutU16(header, 6);
    header.append(QByteArray(6, '\0'));
    PutU32(header, 0);           // directory sectors (always 0 in version 3)
    PutU32(header, 1);           // FAT sectors
    PutU32(header, 1);           // first directory sector
    PutU32(header, 0);           // transaction signature
    PutU32(header, 4096);        // mini-stream cutoff
    PutU32(header, endOfChain);  // first mini-FAT sector
    PutU32(header, 0);
    PutU32(header, endOfChain);  // first DIFAT sector
    PutU32(header, 0);
    PutU32(header, 0);  // DIFAT[0]: the FAT is sector 0
    // The other 108 places stay free, which brings the header to exactly 512 bytes, so sector 0
    // starts where readers look for it.
    for (int i = 1; i < 109; ++i) PutU32(header, freeSector);

    QByteArray fat;
    PutU32(fat, fatSector);
    PutU32(fat, endOfChain);
    // Stream sector i is sector 2 + i of the file and its entry names the next one, 3 + i. With
    // three sectors, entries 2, 3 and 4 hold 3, 4 and the end mark.
    for (quint32 i = 0; i < streamSectors; ++i)
        PutU32(fat, i + 1 == streamSectors ? endOfChain : 3 + i);
    while (fat.size() < 512) PutU32(fat, freeSector);

    QByteArray directory;
    // The root's child is entry 1, the workbook. It has no mini stream here, so its start is the
    // end mark.
    directory.append(DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0));
    // Starts at sector 2. The size is the one from before padding, so a reader stops at the real
    // end of the data.
    directory.append(DirectoryEntry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, streamSize));
    // Two unused entries fill the sector: 4 × 128 = 512.
    directory.append(DirectoryEntry(QString(), 0, 0xFFFFFFFF, 0, 0));
    directory.append(DirectoryEntry(QString(), 0, 0xFFFFFFFF, 0, 0));
    return header + fat + directory + stream;
}

// The same container with the stream in the mini stream (64-byte sectors), as writers do for
// streams under 4 KiB.
QByteArray SmallCompoundFile(QByteArray stream) {
    // Sector 0 is the FAT, 1 the directory, 2 the mini FAT, and the container of the mini stream
    // starts at 3.
    const quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
    const quint32 streamSize = stream.size();
    // The limit is the cutoff written in the header: readers look in the mini stream for streams
    // below it. It also means at most 64 mini sectors in 8 ordinary ones, so one sector is enough
    // for each table.
    if (streamSize >= 4096)
        throw std::runtime_error("a mini-stream workbook must stay under 4 KiB");
    // Padded twice, first to whole mini sectors and then to whole sectors. 1000 bytes become 1024,
    // which is 16 mini sectors and fills two ordinary sectors exactly.
    stream.append(QByteArray((64 - stream.size() % 64) % 64, '\0'));
    const quint32 miniSectors = stream.size() / 64;
    QByteArray container = stream;
    container.append(QByteArray((512 - container.size() % 512) % 512, '\0'));
    const quint32 containerSectors = container.size() / 512;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    PutU16(header, 0x003E);
    PutU16(header, 0x0003);
    PutU16(header, 0xFFFE);
    PutU16(header, 9);
    PutU16(header, 6);
    header.append(QByteArray(6, '\0'));
    PutU32(header, 0);
    PutU32(header, 1);  // FAT sectors
    PutU32(header, 1);  // first directory sector
    PutU32(header, 0);
    PutU32(header, 4096);  // mini-stream cutoff
    PutU32(header, 2);     // first mini-FAT sector
    PutU32(header, 1);     // mini-FAT sectors
    PutU32(header, endOfChain);
    PutU32(header, 0);
    PutU32(header, 0);
    for (int i = 1; i < 109; ++i) PutU32(header, freeSector);

    QByteArray fat;
    PutU32(fat, fatSector);
    PutU32(fat, endOfChain);  // directory
    PutU32(fat, endOfChain);  // mini FAT
    // This chain links the ordinary sectors of the container: sector i of it is sector 3 + i of
    // the file, so the next is 4 + i.
    for (quint32 i = 0; i < containerSectors; ++i)
        PutU32(fat, i + 1 == containerSectors ? endOfChain : 4 + i);
    while (fat.size() < 512) PutU32(fat, freeSector);
    // This chain counts 64-byte pieces from the start of the container. With 16 of them, entries 0
    // to 14 hold 1 to 15 and entry 15 is the end mark.
    QByteArray miniFat;
    for (quint32 i = 0; i < miniSectors; ++i)
        PutU32(miniFat, i + 1 == miniSectors ? endOfChain : i + 1);
    while (miniFat.size() < 512) PutU32(miniFat, freeSector);

    QByteArray directory;
    // In this layout the root entry owns the container: it starts at sector 3 and its size covers
    // the whole mini sectors.
    directory.append(DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, 3, miniSectors * 64));
    // The start here is a mini sector number, so 0 means the beginning of the container and not
    // the FAT's sector.
    directory.append(DirectoryEntry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize));
    directory.append(DirectoryEntry(QString(), 0, 0xFFFFFFFF, 0, 0));
    directory.append(DirectoryEntry(QString(), 0, 0xFFFFFFFF, 0, 0));
    return header + fat + directory + miniFat + container;
}

}  // namespace

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too, so a test does not go on with a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void WriteXlsx(const QString& path, const std::vector<FixtureSheet>& sheets, XlsxMode mode) {
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter keeps just the current row and writes texts into the
    // cells instead of a shared table. Rows must then arrive in ascending order, which InOrder
    // ensures.
    options.constant_memory = mode == XlsxMode::ConstantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    if (!book) throw std::runtime_error("libxlsxwriter: cannot create " + path.toStdString());
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "\"R$\" #,##0.00");
    lxw_format* percent = workbook_add_format(book);
    format_set_num_format(percent, "0%");
    lxw_format* day = workbook_add_format(book);
    // Built-in number format 14, a date. Every Date value gets it, even a time of day.
    format_set_num_format_index(day, 14);
    for (const FixtureSheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        for (const Placed& p : InOrder(sheet)) {
            // The library counts rows and columns from 0, Placed from 1.
            const auto row = static_cast<lxw_row_t>(p.row - 1);
            const auto col = static_cast<lxw_col_t>(p.column - 1);
            // Numbers differ by look, while text and booleans have no format. Kinds without a
            // branch write no cell.
            if (p.cell->value.isNumber()) {
                lxw_format* format = p.cell->look == FixtureCell::Look::Currency  ? money
                                     : p.cell->look == FixtureCell::Look::Percent ? percent
                                                                                  : nullptr;
                worksheet_write_number(ws, row, col, p.cell->value.number, format);
            } else if (p.cell->value.isText()) {
                worksheet_write_string(ws, row, col, p.cell->value.text.toUtf8().constData(),
                                       nullptr);
            } else if (p.cell->value.kind == CellValue::Kind::Date) {
                worksheet_write_number(ws, row, col, p.cell->value.number, day);
            } else if (p.cell->value.kind == CellValue::Kind::Boolean) {
                worksheet_write_boolean(ws, row, col, p.cell->value.number != 0, nullptr);
            }
        }
    }
    // The file is put together when the book is closed, so a path that can't be written shows up
    // here. Closing also frees the book and its formats.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter: cannot write " + path.toStdString());
}

void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create zip " + path.toStdString());
    // The first entry is stored without compression and the others are deflated. An OpenDocument
    // package needs its mimetype entry first and uncompressed, so the order of the entries
    // matters.
    bool first = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                                  nullptr, first ? 0 : Z_DEFLATED,
                                  first ? 0 : Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("cannot add zip entry");
        first = false;
    }
    zipClose(zip, nullptr);
}

void WriteOds(const QString& path, const std::vector<FixtureSheet>& sheets) {
    QString body;
    for (const FixtureSheet& sheet : sheets) {
        body += QStringLiteral(
                    "<table:table table:name=\"%1\" table:style-name=\"ta1\">"
                    "<table:table-column table:style-name=\"co1\" "
                    "table:number-columns-repeated=\"16384\" "
                    "table:default-cell-style-name=\"Default\"/>")
                    .arg(XmlEscaped(sheet.name));
        const auto placed = InOrder(sheet);
        // The last row written, 0 before the first. The gap before row r is r - row - 1: with
        // cells on rows 2 and 5, one empty row comes first and two come between.
        int row = 0;
        for (std::size_t i = 0; i < placed.size();) {
            const int r = placed[i].row;
            if (r > row + 1)
                body += QStringLiteral(
                            "<table:table-row table:style-name=\"ro1\" "
                            "table:number-rows-repeated=\"%1\"><table:table-cell "
                            "table:number-columns-repeated=\"16384\"/></table:table-row>")
                            .arg(r - row - 1);
            body += QStringLiteral("<table:table-row table:style-name=\"ro1\">");
            int column = 0;
            // Moves the same index as the outer loop, so that loop goes on at the first cell of
            // the next row.
            for (; i < placed.size() && placed[i].row == r; ++i) {
                const int c = placed[i].column;
                // A gap of one is a plain empty cell and a wider one a repeat count: from column 1
                // to column 5 the count is 3.
                if (c > column + 1)
                    body += c == column + 2
                                ? QStringLiteral("<table:table-cell/>")
                                : QStringLiteral(
                                      "<table:table-cell table:number-columns-repeated=\"%1\"/>")
                                      .arg(c - column - 1);
                body += OdsCell(*placed[i].cell);
                column = c;
            }
            // Each row is filled up to 16384 columns, and below the sheet up to 1048576 rows, as
            // an office suite saves it. A reader must cope with such repeats without expanding
            // them.
            body += QStringLiteral(
                        "<table:table-cell table:number-columns-repeated=\"%1\"/>"
                        "</table:table-row>")
                        .arg(16384 - column);
            row = r;
        }
        // After a last row of 5 this covers 1048571 rows; a sheet with no cells is one run of all
        // 1048576.
        body += QStringLiteral(
                    "<table:table-row table:style-name=\"ro1\" "
                    "table:number-rows-repeated=\"%1\"><table:table-cell "
                    "table:number-columns-repeated=\"16384\"/></table:table-row>"
                    "</table:table>")
                    .arg(1048576 - row);
    }
    // The style names declared here are those used by the tables above and by OdsCell, ce2 for
    // currency and ce3 for percentages, so both sides must change together.
    const QString content =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1."
            "0\" "
            "office:version=\"1.3\">"
            "<office:scripts/><office:font-face-decls/><office:automatic-styles>"
            "<style:style style:name=\"co1\" style:family=\"table-column\"/>"
            "<style:style style:name=\"ro1\" style:family=\"table-row\"/>"
            "<style:style style:name=\"ta1\" style:family=\"table\" "
            "style:master-page-name=\"Default\"/>"
            "<number:currency-style style:name=\"N108P0\" style:volatile=\"true\">"
            "<number:currency-symbol number:language=\"pt\" "
            "number:country=\"BR\">R$</number:currency-symbol>"
            "<number:text> </number:text><number:number number:decimal-places=\"2\" "
            "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\" "
            "number:grouping=\"true\"/>"
            "</number:currency-style>"
            "<style:style style:name=\"ce2\" style:family=\"table-cell\" "
            "style:parent-style-name=\"Default\" style:data-style-name=\"N108P0\"/>"
            "<style:style style:name=\"ce3\" style:family=\"table-cell\" "
            "style:parent-style-name=\"Default\"/>"
            "</office:automatic-styles><office:body><office:spreadsheet>"
            "<table:calculation-settings table:automatic-find-labels=\"false\"/>%1"
            "<table:named-expressions/></office:spreadsheet></office:body></"
            "office:document-content>")
            .arg(body);
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:version=\"1.3\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // The mimetype entry has to stay first, since WriteZip leaves only that one uncompressed.
    WriteZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                    {QStringLiteral("content.xml"), content.toUtf8()},
                    {QStringLiteral("META-INF/manifest.xml"), manifest}});
}

void WriteXls(const QString& path, const std::vector<FixtureSheet>& sheets, bool small) {
    // Shared strings first: every text of every sheet.
    QStringList strings;
    // Equal texts are kept once. A text's place in this list is the index its cells store later,
    // so the list must not be reordered after this.
    for (const FixtureSheet& sheet : sheets)
        for (const FixtureCell& cell : sheet.cells)
            if (cell.value.isText() && !strings.contains(cell.value.text))
                strings.append(cell.value.text);

    // Opens a block of records in the .xls format of version 0x0600; the kind is 0x0005 for the
    // workbook's globals and 0x0010 for a sheet.
    auto bof = [](quint16 kind) {
        QByteArray b;
        PutU16(b, 0x0600);
        PutU16(b, kind);
        PutU16(b, 0x0DBB);
        PutU16(b, 0x07CC);
        PutU32(b, 0);
        PutU32(b, 6);
        return b;
    };
    QByteArray globals;
    Record(globals, 0x0809, bof(0x0005));
    QByteArray two;
    PutU16(two, 1200);
    Record(globals, 0x0042, two);  // code page: UTF-16
    QByteArray zero;
    PutU16(zero, 0);
    Record(globals, 0x0022, zero);  // dates from 1900
    // Cell formats, all "General": the 16 every workbook has and more, as a workbook with
    // many styles has, so that the data passes 4 KiB whatever the cells.
    for (int i = 0; i < (small ? 16 : 200); ++i) {
        QByteArray xf;
        PutU16(xf, 0);
        // The cell formats of dates ("dd/mm/yyyy"), dates with a time ("dd/mm/yyyy hh:mm")
        // and times of day ("hh:mm:ss").
        PutU16(xf, i == 16 ? 14 : i == 17 ? 22 : i == 18 ? 21 : 0);
        // The first 15 are style formats and the rest are cell formats, so 15 is the first one a
        // cell may use.
        PutU16(xf, i < 15 ? 0xFFF5 : 0x0001);
        xf.append(QByteArray(14, '\0'));
        Record(globals, 0x00E0, xf);
    }
    // BOUNDSHEET records hold the stream position of each sheet, known once laid out.
    std::vector<qsizetype> sheetPositionAt;
    for (const FixtureSheet& sheet : sheets) {
        QByteArray b;
        // A placeholder for the sheet's position, which is overwritten when the sheet is laid out.
        PutU32(b, 0);
        b.append('\0');
        b.append('\0');
        b.append(static_cast<char>(sheet.name.size()));
        b.append('\x01');
        b.append(Utf16(sheet.name));
        // The position is the first field of the body, after the record's four-byte type and
        // length: with 5000 bytes written so far it is at 5004.
        sheetPositionAt.push_back(globals.size() + 4);
        Record(globals, 0x0085, b);
    }
    QByteArray sst;
    PutU32(sst, strings.size());
    PutU32(sst, strings.size());
    for (const QString& s : strings) {
        // The length counts UTF-16 units, not bytes; the flag after it says that each unit takes
        // two bytes.
        PutU16(sst, static_cast<quint16>(s.size()));
        sst.append('\x01');
        sst.append(Utf16(s));
    }
    Record(globals, 0x00FC, sst);
    Record(globals, 0x000A, {});

    // The globals come first, so the offsets noted in them hold in the whole stream as well.
    QByteArray stream = globals;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        // Must run before the sheet's first record is added, because the current size is exactly
        // where that record will start.
        qToLittleEndian(static_cast<quint32>(stream.size()), stream.data() + sheetPositionAt[s]);
        auto placed = InOrder(sheets[s]);
        Record(stream, 0x0809, bof(0x0010));
        QByteArray dims;
        int lastRow = 0, lastColumn = 0;
        for (const Placed& p : placed) {
            lastRow = std::max(lastRow, p.row);
            lastColumn = std::max(lastColumn, p.column);
        }
        PutU32(dims, 0);
        // The upper bounds are one past the last cell counted from 0, which equals the last one
        // counted from 1. A sheet that ends at C4 gives 4 and 3; an empty one gives 0 and 0.
        PutU32(dims, lastRow);
        PutU16(dims, 0);
        PutU16(dims, static_cast<quint16>(lastColumn));
        PutU16(dims, 0);
        Record(stream, 0x0200, dims);
        for (const Placed& p : placed) {
            QByteArray c;
            PutU16(c, static_cast<quint16>(p.row - 1));
            PutU16(c, static_cast<quint16>(p.column - 1));
            const bool date = p.cell->value.kind == CellValue::Kind::Date;
            const double serial = p.cell->value.number;
            // Picks the format by the serial: 0.5 is a time and takes 18, 45000.5 has a day and a
            // time and takes 17, 45000 takes 16. Everything else takes 15, so looks leave no trace
            // in this format.
            PutU16(c, !date ? 15 : serial < 1 ? 18 : serial != std::floor(serial) ? 17 : 16);
            // A date is stored as a plain number; just its cell format tells a reader that it is
            // one.
            if (p.cell->value.isNumber() || date) {
                PutDouble(c, p.cell->value.number);
                Record(stream, 0x0203, c);
            } else if (p.cell->value.kind == CellValue::Kind::Boolean) {
                c.append(static_cast<char>(p.cell->value.number != 0));
                // Zero marks the byte before it as a boolean; the same record type can also hold
                // an error code.
                c.append('\0');
                Record(stream, 0x0205, c);
            } else if (p.cell->value.isText()) {
                // Found in every case, since the first loop collected the texts of all the sheets.
                PutU32(c, strings.indexOf(p.cell->value.text));
                Record(stream, 0x00FD, c);
            }
        }
        Record(stream, 0x000A, {});
    }
    if (small) {
        WriteBytes(path, SmallCompoundFile(stream));
        return;
    }
    // Below the cutoff in the header readers would look in the mini stream, which CompoundFile
    // doesn't write.
    if (stream.size() <= 4096) throw std::runtime_error("xls fixture must pass 4 KiB");
    WriteBytes(path, CompoundFile(stream));
}

}  // namespace quiravo::test
