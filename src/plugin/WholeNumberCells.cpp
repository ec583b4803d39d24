// The cells a save stores in INTEGER columns, checked before anything is written.
#include "core/Decimal.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {

bool TFormPrincipal::WholeNumberCellsFit() {
    for (Control* quantity : {&Sheet.eQuantMaxima, &eQde501, &eQde502, &eQde503, &eQde60, &eQde701,
                              &eQde702, &eQde703, &eQde704, &eQde80}) {
        if (TextFitsStoredInteger(quantity->text(), false)) continue;
        prompts_.Message(StoredIntegerMessage(quantity->name(), false), MessageIcon::Warning);
        form_.SetFocus(quantity);
        return false;
    }
    if (!FitsStoredInteger(Sheet.Read(Sheet.eCAT), false)) {
        prompts_.Message(StoredIntegerMessage(Sheet.eCAT.name(), false), MessageIcon::Warning);
        form_.SetFocus(&Sheet.eCAT);
        return false;
    }
    return true;
}

}  // namespace quiravo
