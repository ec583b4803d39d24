// What kind of product is being priced: tyres and tubes, lubricants, paints, bicycles and
// assembly kits, used bicycles; and the sales commission that depends on the kind alone.
#pragma once

#include <QString>

#include "pricing/Sheet.h"

namespace quiravo {

inline constexpr int kUsedBikeClassId = 1016;
inline constexpr char kUsedBikeCaption[] = "- BICICLETA USADA -";

// The flags of a product from its name, its label (name, space, manufacturer) and its
// class id. Tests are case-sensitive, on the texts as the ERP stores them.
ProductKinds ClassifyProduct(const QString& name, const QString& label, int classId);

// Tyre or tube, lubricant, or bicycle or kit.
bool IsSpecialGoods(const ProductKinds& kinds);

// The commission percentage saved with a product (Comissao).
double ProductCommission(int code, const QString& name, const QString& productClass);

}  // namespace quiravo
