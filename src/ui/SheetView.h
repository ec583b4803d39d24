// The widgets of the pricing sheet, laid out as a pricing clerk reads it: purchase side
// on the left, sale side in the middle (each value beside its rate), the price grid on
// the right and the option boxes underneath.
#pragma once

#include <QStringList>
#include <QWidget>

namespace quiravo {

class PricingSheet;

// Fills `area` with one widget per cell of the sheet, named as its control.
void BuildSheetView(QWidget& area, const PricingSheet& sheet);
// The promotion-group panel: a row per group with its box, code, prices and quantities.
QWidget* BuildPromotionPanel(QWidget& parent);
// "Prévia": what "Gravar (F5)" would write for each product of the family (read-only).
QWidget* BuildSavePreview(QWidget& parent);
// The sales history of the loaded product, with the store it is read from.
QWidget* BuildSalesFooter(QWidget& parent);
// The footer's column headings: the ranges, cash, total, then value, profit and margin.
const QStringList& FooterHeadings();
// One store's section of "Rodapé Geral": a note when it could not be read, its last
// arrival, its three periods and its promotion groups; `names` are the footer cells a
// section repeats, in their order.
QWidget* BuildFooterSection(QWidget& parent, int index, const QString& title,
                            const QStringList& names);
// The option boxes and the "Calcular" button, for the row under the sheet.
QWidget* BuildSheetOptions(QWidget& parent, const PricingSheet& sheet);

}  // namespace quiravo
