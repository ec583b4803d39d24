// What a product load keeps of the product for the save, the flags and the panels.
#pragma once

#include <QString>
#include <optional>

namespace quiravo {

struct LoadedProduct {
    double minimumCash = 0, minimumOthers = 0;  // produtos_preco_minimo: valor, valor2
    QString cstPis, classe, nome;
    double branchCost = 0;
    int referenceCode = 0;
    int flags[6] = {0, 0, 0, 0, 0, 0};
    QString flagAbc;
    int rememberedNumericPromotion = 0;     // flag 2
    int rememberedCommissionPromotion = 0;  // flag 1
    std::optional<double> catAsLoaded;
    QString linkedGroups[5];  // the 50000 .. 90000 rows of the product
};

}  // namespace quiravo
