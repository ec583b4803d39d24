// Prices for buyers outside the state, and the origin-of-purchase tables some stores show.
#include "plugin/OutOfState.h"

#include "core/Prompts.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "plugin/PromotionPanel.h"
#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {
namespace {

// The origin tables, as the tax office's percentages are printed for the buyers.
const char* const kOriginTexts[] = {
    /* A */
    "ORIGEM DO PRODUTO\r\rDentro UF - 1,00%\rCrédito 4/7/0 -  3,50%\rCrédito 12 -  "
    "3,00%\rImp.Direta - 3,50%\rImp.Nacional -  3,50%",
    /* B */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 3,00%\rS/SE - 3,50%\rImp.Direta - "
    "3,50%\rImp.Nacional - 3,50%",
    /* C */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 18,73%\rS/SE - 24,94%\rImp.Direta - "
    "0,00%\rImp.Nacional - 28,67%",
    /* D */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 21,79%\rS/SE - 28,31%\rImp.Direta - "
    "0,00%\rImp.Nacional - 32,17%",
    /* E */ "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 35,41%\rS/SE - 35,41%",
    /* F */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 18,73%\rS/SE - 24,94%\rImp.Direta - "
    "0,00%\rImp.Nacional - 28,88%",
    /* G */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE -  2,00%\rS/SE -  3,00%\rImp.Direta - "
    "2,50%\rImp.Nacional -  3,00%",
    /* H */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 9,22%\rS/SE - 9,74%\rImp.Direta - "
    "2,50%\rImp.Nacional - 10,06%",
    /* I */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 18,73%\rS/SE - 24,94%\rImp.Direta - "
    "2,50%\rImp.Nacional - 28,88%",
    /* J */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 21,79%\rS/SE - 28,31%\rImp.Direta - "
    "2,50%\rImp.Nacional - 32,17%",
    /* K */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 20,07%\rS/SE - 25,71%\rImp.Direta - "
    "0,00%\rImp.Nacional - 28,71%",
    /* L */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 16,74\rS/SE - 23,20%\rImp.Direta - "
    "0,00%\rImp.Nacional - 26,88%",
    /* M */
    "ORIGEM DO PRODUTO\r\rDentro UF - 0,00%\rN/NE - 19,60%\rS/SE - 26,26%\rImp.Direta - "
    "0,00%\rImp.Nacional - 30,03%",
};

// Each value is an index into kOriginTexts, so both must keep the same order and length: E is 4
// and picks the fifth text. A table inserted in the middle needs its letter at the same place
// here.
enum Text { A, B, C, D, E, F, G, H, I, J, K, L, M };

}  // namespace

OutOfState::OutOfState(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                       const WindowLink& link, PromotionPanel& promotions)
    : sheet_(sheet),
      connection_(connection),
      prompts_(prompts),
      link_(link),
      promotions_(promotions) {
    // The handler captures this object, so it must stay alive and at the same address for as long
    // as chFora can be clicked.
    sheet_.chFora.onClick = [this] { chForaClick(); };
}

void OutOfState::chForaClick() {
    const bool outOfState = sheet_.chFora.checked();
    // Both statements return their columns in the same order, Caldrea1 or Veldra1 at position 2
    // and the second price at position 3. The loop can then read by position without knowing which
    // set was chosen. Without a reference the query looks for family 0.
    const Rows rows =
        Statement(
            connection_,
            outOfState
                ? QStringLiteral(
                      "select Codigo, Codigo_Referencia, Caldrea1, Caldrea2, Caldrea3, Caldrea4 "
                      "from Produtos where Codigo_Referencia = :Referencia")
                : QStringLiteral(
                      "select Codigo, Codigo_Referencia, Veldra1, Veldra2, Veldra3, Veldra4 "
                      "from Produtos where Codigo_Referencia = :Referencia"))
            .Bind("Referencia", link_.Reference().value_or(0))
            .Select();
    // Only the display changes; no price is written.
    for (const Record& row : rows) {
        const int code = row.value(0).toInt();
        const int g = ProductCode(code).PanelGroupIndex();
        // A negative index means the product has no group on the panel. Using it would read
        // outside the list of groups.
        if (g < 0) continue;
        const PromotionPanel::Group& group = promotions_.Groups()[g];
        group.link->setText(QString::number(code));
        sheet_.Write(*group.displays[0], row.value(2).toDouble());
        // Some groups have a single display, so the second price is shown only where there is a
        // field for it.
        if (group.displays.size() > 1) sheet_.Write(*group.displays[1], row.value(3).toDouble());
    }
}

void OutOfState::ShowOriginHint() {
    const CalculationContext context = sheet_.Context();
    const ProductKinds& k = context.kinds;
    const bool lineM = context.line == QLatin1String("M");
    // Line M products that are neither tyre, tube nor lubricant. The kinds left out here have
    // tests of their own below.
    const bool plainM = lineM && !k.tyreOrTube && !k.lubricant;
    // The tables are collected first and shown at the end, in the order they were added. A store
    // whose profile matches none of the branches adds nothing, so no message appears.
    std::vector<Text> boxes;
    const OriginHints hints = StoreProfile(Process().CurrentStoreName).originHints;
    if (hints == OriginHints::Veldra) {
        if (!lineM && !k.lubricant) boxes.push_back(A);
        if (plainM) boxes.push_back(B);
        if (lineM && k.tube) boxes.push_back(C);
        if (lineM && k.tyre) boxes.push_back(D);
        // Tested without regard to the line, so a lubricant gets this table whether or not it
        // belongs to line M.
        if (k.lubricant) boxes.push_back(E);
        if (lineM && k.tube) boxes.push_back(F);
    } else if (hints == OriginHints::Sertavoa) {
        // The label test also lets in line M products marked CARRO MAO. The tests are independent
        // and tables can add up: such a product that is neither tyre, tube nor lubricant shows G
        // and then H, and a lubricant outside line M shows G and then E.
        if (!lineM || context.label.contains(QLatin1String("CARRO MAO"))) boxes.push_back(G);
        if (plainM) boxes.push_back(H);
        if (lineM && k.tube) boxes.push_back(I);
        if (lineM && k.tyre) boxes.push_back(J);
        if (k.lubricant) boxes.push_back(E);
    } else if (hints == OriginHints::Olira) {
        // For this store a product outside line M gets no table unless it is a lubricant.
        if (plainM) boxes.push_back(K);
        if (lineM && k.tube) boxes.push_back(L);
        if (lineM && k.tyre) boxes.push_back(M);
        if (k.lubricant) boxes.push_back(E);
    }
    for (Text text : boxes)
        prompts_.Message(QString::fromUtf8(kOriginTexts[text]), MessageIcon::Information);
}

}  // namespace quiravo
