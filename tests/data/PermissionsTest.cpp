/*
 * Checks who may save calculations and price promotions, as read from texts in the support
 * database. The first two tests feed plain strings to the two parsers, one finding a user's name
 * and one the bracketed promotion list. The fixture then fills propriedade and valores_padrao in
 * SUPORTE, and the remaining tests read them through the connection, comparing the combined
 * ReadSupportValues with the single reads.
 */
#include <gtest/gtest.h>

#include "data/Connection.h"
#include "data/Permissions.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// A name counts when no letter, digit or underscore touches it, and case matters. In "XY2 XY" the
// first hit is part of a longer name, so the search has to go on to the second. An empty text or
// an empty user lists nobody.
TEST(PermissionsTest, AUserIsListedOnlyAsAWholeName) {
    const struct {
        const char* value;
        const char* user;
        bool listed;
    } cases[] = {
        {"WXYZ", "XY", false},      {"WXYZ, XY", "XY", true}, {"XY", "XY", true},
        {"ANA;XY;BIA", "XY", true}, {"XY_2", "XY", false},    {"XY2 XY", "XY", true},
        {"xy", "XY", false},        {"(XY)", "XY", true},     {"ANA.PRECOS", "ANA", true},
        {"", "XY", false},          {"XY", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListsUserName(c.value, c.user), c.listed) << c.value << " / " << c.user;
}

// The list needs a colon with a comma somewhere after it. Pieces are split at semicolons and empty
// ones dropped, so "12;;15; 20" gives three, the last with its space. Empty brackets give an empty
// list, which is not the same as nullopt, no list at all.
TEST(PermissionsTest, RestrictedPromotionsComeFromTheBracketedList) {
    const struct {
        const char* value;
        std::optional<QStringList> numbers;
    } cases[] = {
        {"Promocoes: [12;15], ANA", QStringList{"12", "15"}},
        {"Promocoes: [12;;15; 20], ANA", QStringList{"12", "15", " 20"}},  // pieces untrimmed
        {"Promocoes: [7],ANA", QStringList{"7"}},
        {"Promocoes: [], ANA", QStringList{}},
        {"sem lista ANA", std::nullopt},
        {"Promocoes: [12;15] ANA", std::nullopt},  // no comma
        {"ANA, BIA: [12]", std::nullopt},          // comma before the colon
        {":,", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRestrictedPromotions(c.value), c.numbers) << c.value;
}

class SupportTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql("SUPORTE",
                   "insert into propriedade values (1, 'PERMISSAO_CALCULO', 'WXYZ');"
                   "insert into propriedade values (2, 'PERMISSAO_CALCULO', 'OUTRA, XY');"
                   "insert into propriedade values (3, 'PERMISSAO_CALCULO_NEGATIVO', 'WXYZ');"
                   "insert into propriedade values (0, 'PERMISSAO_CALCULO_50000', 'XY');"
                   "insert into propriedade values (5, 'PERMISSAO_CALCULO_PROMOCOES', 'Restritas: "
                   "[12;15], WXYZ');"
                   "insert into valores_padrao values (9.9);"
                   "insert into valores_padrao values (19.9);"
                   "insert into valores_padrao values (9.9);");
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("SUPORTE"));
        connection.Connect();
    }
    Connection connection;
};

TEST_F(SupportTest, PermissionsAndPricePointsFromTheSupportDatabase) {
    EXPECT_TRUE(ReadPermission(connection, kPermissionSave, "XY"));  // second row
    EXPECT_TRUE(ReadPermission(connection, kPermissionSave, "WXYZ"));
    EXPECT_FALSE(ReadPermission(connection, kPermissionNegative, "XY"));  // only inside WXYZ
    EXPECT_FALSE(ReadPermission(connection, kPermission50000, "XY"));     // ID 0 is no row
    // In an SQL LIKE pattern "%" matches any text, so a user of that name would be found in every
    // row if it were taken as a wildcard.
    EXPECT_FALSE(ReadPermission(connection, kPermissionSave, "%"));
    // Row 5 names only WXYZ, so XY is not allowed; the restricted numbers are still returned to
    // him.
    const PromotionPermission xy = ReadPromotionPermission(connection, "XY");
    EXPECT_TRUE(xy.rowFound);
    EXPECT_FALSE(xy.allowed);
    EXPECT_EQ(xy.restricted, (QStringList{"12", "15"}));
    EXPECT_TRUE(ReadPromotionPermission(connection, "WXYZ").allowed);
    // Three rows give two prices: the repeated 9.9 appears once.
    EXPECT_EQ(LoadStandardPrices(connection), (std::vector<double>{9.9, 19.9}));
}

TEST_F(SupportTest, TheActivationsOneReadAgreesWithTheSingleReads) {
    // Adds the cases where the two ways of reading could part: a second promotion row, which lists
    // XY, a key none of the reads ask for, and a null price.
    chain->Sql(
        "SUPORTE",
        "insert into propriedade values (6, 'PERMISSAO_CALCULO_PROMOCOES', 'Outra: [7], XY');"
        "insert into propriedade values (7, 'OUTRA_CHAVE', 'XY');"
        "insert into valores_padrao values (null);");
    for (const char* user : {"XY", "WXYZ", "OUTRA", "%", ""}) {
        const SupportValues values = ReadSupportValues(connection, user);
        EXPECT_EQ(values.canSave, ReadPermission(connection, kPermissionSave, user)) << user;
        EXPECT_EQ(values.canCalc50000, ReadPermission(connection, kPermission50000, user)) << user;
        EXPECT_EQ(values.canSaveNegative, ReadPermission(connection, kPermissionNegative, user))
            << user;
        const PromotionPermission single = ReadPromotionPermission(connection, user);
        EXPECT_EQ(values.promotions.rowFound, single.rowFound) << user;
        EXPECT_EQ(values.promotions.allowed, single.allowed) << user;
        EXPECT_EQ(values.promotions.restricted, single.restricted) << user;
        EXPECT_EQ(values.standardPrices, LoadStandardPrices(connection)) << user;
    }
    // The loop would also pass if both ways were wrong alike, so two results are checked against
    // fixed values. The null price must not show up in the list.
    EXPECT_TRUE(ReadSupportValues(connection, "XY").canSave);
    EXPECT_EQ(ReadSupportValues(connection, "XY").standardPrices, (std::vector<double>{9.9, 19.9}));
}

TEST_F(SupportTest, WithoutAPromotionRowEveryUserMayPricePromotions) {
    chain->Sql("SUPORTE", "delete from propriedade where nome = 'PERMISSAO_CALCULO_PROMOCOES';");
    // With no row at all the answer is allowed, whereas a row that leaves the user out refuses
    // him. rowFound tells the caller which of the two permissions he is looking at.
    const PromotionPermission permission = ReadPromotionPermission(connection, "XY");
    EXPECT_TRUE(permission.allowed);
    EXPECT_FALSE(permission.rowFound);
    EXPECT_FALSE(permission.restricted);
    EXPECT_TRUE(ReadSupportValues(connection, "XY").promotions.allowed);
    EXPECT_FALSE(ReadSupportValues(connection, "XY").promotions.rowFound);
}

}  // namespace
}  // namespace quiravo
