/*
 * Opens one workbook, reads its cells by several routes and checks that the answers agree. A
 * refused file ends the walk at once; otherwise each sheet is selected, its stored cells are
 * visited and looked up again by row and column, and a few addresses are read as text. Only
 * WorkbookError is caught, so another exception escapes and ends the run, as a failed Expect does.
 */
#include "WorkbookWalk.h"

#include <cmath>
#include <optional>

#include "FuzzSupport.h"
#include "workbook/Workbook.h"

namespace quiravo::fuzz {

namespace {

void Refused(const WorkbookError& error) {
    Expect(!error.message().isEmpty(), "uma planilha recusada sem mensagem");
}

// The same cell: a number that is not a number (a file may hold one) is itself.
bool Same(const CellValue& a, const CellValue& b) {
    // NaN compares unequal even to itself, so a plain == would report an unchanged NaN cell as
    // different.
    if (a.isNumber() && b.isNumber() && std::isnan(a.number) && std::isnan(b.number)) return true;
    return a == b;
}

}  // namespace

void WalkWorkbook(const QString& path) {
    std::optional<Workbook> book;
    try {
        book.emplace(Workbook::Open(path));
    } catch (const WorkbookError& error) {
        Refused(error);
        return;
    }
    Expect(book->SheetCount() > 0, "uma planilha aberta sem nenhuma aba");
    for (int number = 1; number <= book->SheetCount(); ++number) {
        try {
            book->SelectSheet(number);
        } catch (const WorkbookError& error) {
            Refused(error);
            // One refused sheet does not end the walk: those after it are still tried.
            continue;
        }
        const SheetCells& sheet = book->Sheet();
        const int lastRow = book->LastRow();
        qsizetype seen = 0;
        sheet.ForEach([&](int row, int column, const CellValue& value) {
            Expect(row >= 1 && column >= 1, "uma célula fora da planilha");
            Expect(row <= lastRow, "uma célula depois da última linha");
            Expect(!value.isEmpty(), "uma célula vazia guardada");
            Expect(Same(book->Cell(row, column), value), "a célula lida não é a guardada");
            ++seen;
        });
        Expect(seen == sheet.Count(), "as células contadas não são as guardadas");
        // The addresses the import reads: the first columns of the last row.
        for (const char* column : {"A", "B", "Z", "AA"}) {
            // A last row of 0 would give "A0", so row 1 is asked instead.
            const QString address = QLatin1String(column) + QString::number(std::max(lastRow, 1));
            try {
                (void)book->Cell(address);
            } catch (const WorkbookError& error) {
                // 1048576 is the last row an .xlsx sheet can have: a refusal of A1048577 passes,
                // one of A1048576 stops the run.
                Expect(lastRow > 1048576, "um endereço válido recusado");
                Refused(error);
            }
        }
    }
    // Selected again, a sheet is not read a second time and keeps its cells.
    if (book->SelectedSheet() < 1) return;
    const qsizetype count = book->Sheet().Count();
    try {
        book->SelectSheet(book->SelectedSheet());
    } catch (const WorkbookError&) {
        Expect(false, "a aba já lida não pôde ser escolhida de novo");
    }
    Expect(book->Sheet().Count() == count, "a aba escolhida de novo mudou");
}

}  // namespace quiravo::fuzz
