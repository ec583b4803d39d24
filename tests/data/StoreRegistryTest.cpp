// The store profiles: each fact in its place, and every list of stores outside the
// registry (the chain's creation script) naming the same stores.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

TEST(StoreRegistryTest, EveryStoreHasItsProfile) {
    // Sets drop duplicates, so the button count equals the store count only when no two stores
    // share a button.
    QSet<QString> buttons;
    QSet<int> positions;
    int sections = 0;
    for (const StoreInfo& store : kStores) {
        // QString::fromLatin1 would turn a null pointer into an empty string, which the set would
        // count like a real button; the test therefore stops here first.
        ASSERT_NE(store.historyButton, nullptr) << store.name;
        buttons.insert(QString::fromLatin1(store.historyButton));
        // A negative position marks a store outside the general footer; the others have to fill 0
        // to 9 without a gap.
        if (store.generalFooterPosition >= 0) positions.insert(store.generalFooterPosition);
        if (store.footerSectionTitle) {
            ++sections;
            EXPECT_GE(store.generalFooterPosition, 0)
                << store.name << ": a section of a store it does not read";
        }
    }
    EXPECT_EQ(buttons.size(), static_cast<qsizetype>(kStores.size()));
    EXPECT_EQ(positions, (QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sections, 5);  // the five sections of "Rodapé Geral"
    EXPECT_TRUE(StoreProfile("CVR-1").keepsNinetyThousandRows);
    EXPECT_TRUE(StoreProfile("SERTAVOA").outOfStatePass);
    EXPECT_FALSE(StoreProfile("").outOfStatePass);  // no store: no special fact
    // A key that matches no store gives a profile with an empty name, not a failure.
    EXPECT_EQ(QString::fromLatin1(StoreProfile("quiravo").name), "");
}

TEST(StoreRegistryTest, TheChainScriptCreatesEveryStoresDatabase) {
    QFile script(QStringLiteral(QUIRAVO_SOURCE_DIR "/scripts/create-chain.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    // The class [^)] also matches line breaks, so the script may spread its keys over several
    // lines up to the first closing parenthesis.
    const QRegularExpressionMatch keys =
        QRegularExpression(QStringLiteral(R"(keys=\(([^)]*)\))")).match(text);
    ASSERT_TRUE(keys.hasMatch());
    QStringList expected;
    for (const StoreInfo& store : kStores) expected << QString::fromLatin1(store.configKey);
    expected << QString::fromLatin1(kSupportDatabase.configKey);
    // The lists are compared in order: the script must follow the registry's order, with the
    // support database last.
    EXPECT_EQ(
        keys.captured(1).split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts),
        expected);
}

}  // namespace
}  // namespace quiravo
