// The buyers' spreadsheets the demo installs import into the demo catalogue as described
// in the README: one item per product that receives something, the row below its minimum
// refused.
#include <gtest/gtest.h>

#include "batch/BatchList.h"
#include "batch/ColumnConfig.h"
#include "batch/SpreadsheetImport.h"
#include "data/Connection.h"
#include "demo/DemoChain.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class DemoSpreadsheetsTest : public test::ChainTest {};

TEST_F(DemoSpreadsheetsTest, BothSamplesFillTheListTheSameWay) {
    DemoChainOptions options;
    options.products = 30;
    options.ordersPerStore = 10;
    options.userName = test::TestChain::User();
    options.password = test::TestChain::Password();
    options.stores = {"VELDRA"};
    GenerateDemoChain({{"VELDRA", chain->Path("VELDRA")}}, options);

    // Credentials and path have to be set before Connect, and they match the user and password
    // given to the generator above.
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();

    const QString files = QStringLiteral(QUIRAVO_SOURCE_DIR "/scripts/demo-files/");
    ImportSettings settings;
    settings.config = LoadColumnConfig(files + "config_columns.ini");
    settings.storeName = QStringLiteral("VELDRA");
    // With the minimum obeyed, the row below it is refused: 1000020 and 5000020 come out with
    // calc=NÃO.
    settings.obeyMinimum = true;
    // Each sample gets fresh prompts and a fresh list, so the CSV is held to the same result as
    // the workbook, without leftovers.
    for (const char* sample : {"compras-exemplo.xlsx", "compras-exemplo.csv"}) {
        SCOPED_TRACE(sample);
        test::ScriptedPrompts prompts;
        BatchList list;
        ImportSpreadsheet(files + sample, settings, connection, prompts, list);
        QStringList items;
        // The eight texts go into one arg call, which fills the placeholders in a single pass, so
        // a percent sign inside a value cannot be taken for a later placeholder.
        for (int i = 0; i < list.Count(); ++i)
            items << QStringLiteral("%1 %2/%3 q=%4 t=%5 f1=%6 abc=%7 calc=%8")
                         .arg(list.Text(i, Codigo), list.Text(i, NovoPreco1),
                              list.Text(i, NovoPreco2), list.Text(i, Quantidade),
                              list.Text(i, Tabela), list.Text(i, Flag1), list.Text(i, ABC),
                              list.Text(i, Calculado));
        // Order counts: the item of a NORMAL code comes before its counterpart in group 50000, and
        // only the latter carries a quantity and a table flag. So 1000005 is followed by 5000005
        // with q=2 and t=S. Product 1000008 has no prices, yet its flag is enough to make an item.
        EXPECT_EQ(items, (QStringList{
                             "1000005 40,90/42,90 q= t= f1= abc=A calc=",
                             "5000005 39,90/0,00 q=2 t=S f1= abc=- calc=",
                             "1000010 349,90/364,90 q= t= f1= abc=B calc=",
                             "5000010 339,90/0,00 q=3 t=S f1= abc=- calc=",
                             "1000008 0,00/0,00 q= t= f1=1 abc= calc=",
                             "1000020 79,90/1,00 q= t= f1= abc=C calc=NÃO",
                             "5000020 77,90/0,00 q=2 t=N f1= abc=- calc=NÃO",
                             "1000015 579,90/604,90 q= t= f1= abc=B calc=",
                         }))
            << items.join('\n').toStdString();
        // A refused price shows in the item itself, not as a message.
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    }
}

}  // namespace
}  // namespace quiravo
