/*
 * Sorts a product into kinds by substring tests on its texts and its class id, and picks its
 * commission from the code range and the texts. The kinds are tested one by one and can overlap,
 * so an electric bicycle also counts as bicycle or kit.
 */
#include "pricing/ProductClass.h"

namespace quiravo {

ProductKinds ClassifyProduct(const QString& name, const QString& label, int classId) {
    auto has = [&](const char* text) { return label.contains(QLatin1String(text)); };
    ProductKinds k;
    k.usedBike = classId == kUsedBikeClassId;
    k.lubricant = has("GRAXA") || has("OLEO");
    k.electricBicycle = has("BICICLETA") && has("ELETRICA");
    k.bicycleOrKit = has("BICICLETA") || has("KIT MONT");
    k.paint = has("TINTA");
    // Only a name that begins with the word counts here, while the commission below accepts it
    // anywhere in the name.
    k.tyre = name.startsWith(QLatin1String("PNEU"));
    k.tube = name.startsWith(QLatin1String("CAMARA"));
    k.tyreOrTube = k.tyre || k.tube;
    return k;
}

bool IsSpecialGoods(const ProductKinds& kinds) {
    return kinds.tyreOrTube || kinds.lubricant || kinds.bicycleOrKit;
}

double ProductCommission(int code, const QString& name, const QString& productClass) {
    // Codes outside the catalogue have no scale: no commission. 9999999, the last code of
    // the 90000 group, takes that group's rate like the rest of it.
    if (code < 0 || code > 9999999) return 0;
    // A bicycle needs its class to agree as well as its name; a tyre needs the name alone.
    const bool tyreAndBicycleScale = name.contains(QLatin1String("PNEU")) ||
                                     (name.contains(QLatin1String("BICICLETA")) &&
                                      (productClass.contains(QLatin1String("BICICLETA")) ||
                                       productClass.contains(QLatin1String("KIT"))));
    double result;
    if (code <= 4999999)
        result = tyreAndBicycleScale ? 3.0 : 5.0;
    else if (code <= 5999999)
        result = tyreAndBicycleScale ? 0.5 : 1.0;
    else if (code <= 7999999)
        result = tyreAndBicycleScale ? 1.0 : 3.0;
    else
        result = tyreAndBicycleScale ? 3.0 : 5.0;

    // Runs last and replaces the rate found above: a name holding both PNEU and CAMARA at code
    // 8000000 goes from 3.0 to 2.0.
    if (name.contains(QLatin1String("CAMARA"))) {  // the inner-tube scale
        if (code <= 4999999)
            result = 3.0;
        else if (code <= 5999999)
            result = 0.5;
        else if (code <= 6999999)
            result = 1.0;
        else
            result = 2.0;
    }
    return result;
}

}  // namespace quiravo
