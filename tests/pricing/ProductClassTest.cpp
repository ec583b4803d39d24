/*
 * Two tables pin how a product is sorted into kinds by its name, label and class id, and which
 * commission follows from its code, name and class text. Each row goes straight into the function
 * under test and is compared with the values written beside it. Rows share no state, so their
 * order does not matter, and a failed check prints the row's name and lets the remaining rows run.
 */
#include <gtest/gtest.h>

#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

TEST(ProductClassTest, FlagsFromNameLabelAndClass) {
    struct Case {
        const char* name;
        const char* maker;
        int classId;
        // Rows fill these by position, so a new flag needs its value at the same place in every
        // row. The last one is checked through IsSpecialGoods: the paint row expects false there,
        // the tyre and lubricant rows true.
        bool tyre, tube, lubricant, bicycleOrKit, electric, paint, usedBike, special;
    } cases[] = {
        {"PNEU TRASEIRO 90/90-18", "RODAFORTE", 12, true, false, false, false, false, false, false,
         true},
        {"PROTETOR DE PNEU", "MOTOPECA", 50, false, false, false, false, false, false, false,
         false},
        {"CAMARA DE AR ARO 18", "RODAFORTE", 13, false, true, false, false, false, false, false,
         true},
        {"LIMPA CORRENTE", "OLEOMAX", 31, false, false, true, false, false, false, false, true},
        {"GRAXA LITIO", "LUBRIVAX", 20, false, false, true, false, false, false, false, true},
        {"BICICLETA ELETRICA ARO 26", "PEDALUZ", 1012, false, false, false, true, true, false,
         false, true},
        {"BICICLETA ARO 26", "PEDALUZ", 1010, false, false, false, true, false, false, false, true},
        {"KIT MONTAGEM ARO 29", "BIKEVALE", 1014, false, false, false, true, false, false, false,
         true},
        {"TINTA SPRAY PRETO", "CROMATEC", 40, false, false, false, false, false, true, false,
         false},
        {"BICICLETA USADA ARO 26", "REVENDA", 1016, false, false, false, true, false, false, true,
         true},
        {"pneu minusculo", "x", 12, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // The label is the name, a space and the maker, as in "LIMPA CORRENTE OLEOMAX". The class
        // id does not decide alone: class 12 with "pneu minusculo" gives no flag at all.
        const ProductKinds k = ClassifyProduct(name, name + " " + c.maker, c.classId);
        EXPECT_EQ(k.tyre, c.tyre) << c.name;
        EXPECT_EQ(k.tube, c.tube) << c.name;
        // Has no column of its own, as it must equal either of the two flags above.
        EXPECT_EQ(k.tyreOrTube, c.tyre || c.tube) << c.name;
        EXPECT_EQ(k.lubricant, c.lubricant) << c.name;
        EXPECT_EQ(k.bicycleOrKit, c.bicycleOrKit) << c.name;
        EXPECT_EQ(k.electricBicycle, c.electric) << c.name;
        EXPECT_EQ(k.paint, c.paint) << c.name;
        EXPECT_EQ(k.usedBike, c.usedBike) << c.name;
        EXPECT_EQ(IsSpecialGoods(k), c.special) << c.name;
    }
}

// Code range and product decide together: the same tyre gives 3.0 at 1000101, 0.5 at 5000101 and
// 1.0 at 7000101. Codes outside the ranges, such as -1 and 10000000, give 0 even for goods that
// otherwise earn something.
TEST(ProductClassTest, Commission) {
    struct Case {
        int code;
        const char* name;
        const char* classe;
        // Compared exactly, without a tolerance, which works because 0.5 and whole numbers have
        // exact binary forms.
        double commission;
    } cases[] = {
        {1000101, "PNEU 90/90-18", "PNEUS", 3.0},
        {1000101, "PROTETOR DE PNEU", "PECAS", 3.0},  // substring, not the tyre flag
        {5000101, "PNEU 90/90-18", "PNEUS", 0.5},
        {6000101, "CAMARA DE AR", "CAMARAS", 1.0},
        {7000101, "CAMARA DE AR", "CAMARAS", 2.0},
        {7000101, "PNEU 90/90-18", "PNEUS", 1.0},
        {1000101, "BICICLETA ARO 26", "ACESSORIOS", 5.0},
        {1000101, "BICICLETA ARO 26", "BICICLETAS", 3.0},
        {1000101, "BICICLETA ARO 26", "KITS", 3.0},
        {5000101, "RETROVISOR", "PECAS", 1.0},
        {6000101, "RETROVISOR", "PECAS", 3.0},
        {8000101, "RETROVISOR", "PECAS", 5.0},
        {9999998, "CAMARA DE AR", "CAMARAS", 2.0},
        {500, "RETROVISOR", "PECAS", 5.0},
        {9999999, "RETROVISOR", "PECAS", 5.0},  // the last code of the 90000 group
        {10000000, "RETROVISOR", "PECAS", 0.0},
        {-1, "PNEU", "PNEUS", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductCommission(c.code, c.name, c.classe), c.commission)
            << c.code << " " << c.name;
}

}  // namespace
}  // namespace quiravo
