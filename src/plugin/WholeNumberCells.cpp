// The cells a save stores in INTEGER columns, checked before anything is written.
#include "core/Decimal.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {

// Returns the first cell that fails, quantities before CAT, so the clerk is told about one cell at
// a time. It changes nothing and shows nothing itself.
std::optional<SaveRefusal> TFormPrincipal::WholeNumberCellsRefusal() const {
    auto refusal = [](const Control& cell) {
        return SaveRefusal{QString(),
                           StoredIntegerMessage(cell.name(), false),
                           MessageIcon::Warning,
                           cell.name(),
                           false,
                           QStringLiteral("Quantidade ou CAT fora do que a coluna aceita")};
    };
    // A quantity is judged by its typed text and must pass both tests. A blank text skips the
    // second one, so an empty quantity is not refused for failing to parse.
    for (const Control* quantity :
         {&Sheet.eQuantMaxima, &Promotions.eQde501, &Promotions.eQde502, &Promotions.eQde503,
          &Promotions.eQde60, &Promotions.eQde701, &Promotions.eQde702, &Promotions.eQde703,
          &Promotions.eQde704, &Promotions.eQde80})
        if (!TextFitsStoredInteger(quantity->text(), false) ||
            (!quantity->text().trimmed().isEmpty() && !ParseWholeNumber(quantity->text())))
            return refusal(*quantity);
    if (!FitsStoredInteger(Sheet.Read(Sheet.eCAT), false)) return refusal(Sheet.eCAT);
    return std::nullopt;
}

// Turns the refusal into a message, then moves the focus to the offending cell; false tells the
// caller that one was found.
bool TFormPrincipal::WholeNumberCellsFit() {
    const std::optional<SaveRefusal> refusal = WholeNumberCellsRefusal();
    if (!refusal) return true;
    prompts_.Message(refusal->text, refusal->icon);
    form_.SetFocus(refusal->focus);
    return false;
}

}  // namespace quiravo
