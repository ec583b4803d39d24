/*
 * Drives the pricing sheet through the main window's focus model and checks what entering, leaving
 * and writing fields does to texts, locks, colours and remembered values. Recalculation,
 * installments, margins and price snapping are replaced by counters, so these tests show which
 * event asks for which work, not the prices that would come out. Fields and counters are new for
 * each test, but Process() is shared by the whole program, so tests that switch BicycleStore on
 * switch it off again.
 */
#include <gtest/gtest.h>

#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/Today.h"

namespace quiravo {
namespace {

// The sheet inside the main window's form; no database is needed for it.
class SheetTest : public ::testing::Test {
  protected:
    // Replaces the actions after the window is built, so its own wiring cannot overwrite the
    // counters.
    void SetUp() override {
        // The sheet's own events; entering the date loads a product, which the loading
        // tests cover.
        s.eData.onEnter = nullptr;
        s.actions.recalculate = [this] { ++recalcs; };
        s.actions.deriveInstallments = [this] { ++derives; };
        s.actions.updateCounterMargins = [this] { ++margins; };
        // Returns a price one higher than it got, so a test can tell that the sheet writes the
        // result back: 52 must end up as 53.
        s.actions.snapToStandardPrice = [this](long double value, long double floor) {
            snaps.push_back({static_cast<double>(value), static_cast<double>(floor)});
            return value + 1;
        };
    }
    Control& Field(const QString& name) { return window.Form().Get(name); }
    // Narrowed to double so it can equal a literal such as 1.2346, whose long double form may
    // differ in the last bits.
    double Value(const QString& name) { return static_cast<double>(s.Read(Field(name))); }

    // Must stay above the window, which is built with it: members are built in the order declared
    // and destroyed in reverse.
    test::ScriptedPrompts prompts;
    TFormPrincipal window{HostEnvironment(QString(), QString()), prompts};
    PricingSheet& s = window.Sheet;
    int recalcs = 0, derives = 0, margins = 0;
    std::vector<std::pair<double, double>> snaps;
};

TEST_F(SheetTest, WritesRoundToTheFieldsDecimalsAndFormat) {
    s.Write(s.vIPI_Entrada, 1.23456L);
    EXPECT_EQ(Value("vIPI_Entrada"), 1.2346);
    EXPECT_EQ(s.vIPI_Entrada.text(), "1,2346");
    s.Write(s.eIPI_Entrada, 1.23456L);
    EXPECT_EQ(Value("eIPI_Entrada"), 1.23);
    s.Write(s.eValorFabrica, 1234.5678L);
    EXPECT_EQ(s.eValorFabrica.text(), "1234,568");  // float: no thousands point
    s.Write(*s.calculated[0], 1234.5678L);
    EXPECT_EQ(s.calculated[0]->text(), "1.234,57");
    // A half is rounded up here; rounding to even would give 12.
    s.Write(s.eQuantMaxima, 12.5L);
    EXPECT_EQ(s.eQuantMaxima.text(), "13");
    // Text that is not a number reads as 0 and raises no error.
    s.eNF.setText("abc");
    EXPECT_EQ(Value("eNF"), 0);
}

// The colour has to follow the rounded value. Taken from the raw 0.001, it would be blue beside a
// text of 0,00.
TEST_F(SheetTest, MarginIsRedBelowZeroBlueAboveAndBlackAtZero) {
    s.Write(s.eLucro, -0.5);
    EXPECT_EQ(s.eLucro.fontColor(), 0xFF0000u);
    s.Write(s.eLucro, 12);
    EXPECT_EQ(s.eLucro.fontColor(), 0x0000FFu);
    s.Write(s.eLucro, 0.001);  // rounds to 0,00
    EXPECT_EQ(s.eLucro.fontColor(), 0x000000u);
}

TEST_F(SheetTest, ClearedStateHasPricesOfOneCentAndZeroRates) {
    s.Write(s.eICMS_Entrada, 12);
    // Both locks are set the opposite way round from the cleared state, so the checks below fail
    // if Clear leaves either one alone.
    s.LockField(s.eICMS_Saida);
    s.UnlockField(*s.outOfState[2]);
    s.Clear(QDate(2026, 12, 22));
    for (Control* price : s.calculated) EXPECT_EQ(price->text(), "0,01");
    for (Control* rate : {&s.eIPI_Entrada, &s.eICMS_Entrada, &s.eICMS_Saida, &s.eCAT, &s.eLucro})
        EXPECT_EQ(rate->text(), "0,00") << rate->name().toStdString();
    EXPECT_EQ(s.vICMS_Entrada.text(), "0,0000");
    EXPECT_EQ(s.eValorFabrica.text(), "0,000");
    EXPECT_EQ(s.eData.text(), "22/12/2026");
    for (Control* out : s.outOfState) EXPECT_TRUE(out->readOnly());
    EXPECT_FALSE(s.eICMS_Saida.readOnly());
    EXPECT_EQ(s.eICMS_Saida.color(), kEditableColor);
    EXPECT_TRUE(s.eICMS_Saida.tabStop());
}

TEST_F(SheetTest, EnteringTheCodeClearsTheSheetAndItsMemories) {
    // Only selects the store; the process-wide store name is checked after the code field is
    // entered.
    window.eLojas.setItemIndex(5);
    s.Write(*s.calculated[0], 99.9);
    s.Write(s.eICMS_Entrada, 12);
    s.memory.icms = {3.5, 12};
    s.outputIcmsMemory = 18;
    s.changed = true;
    // The event under test: everything set above has to be gone after this one move.
    window.Form().SetFocus(&window.eCodigo);
    for (Control* price : s.calculated) EXPECT_EQ(price->text(), "0,01");
    EXPECT_EQ(s.eICMS_Entrada.text(), "0,00");
    EXPECT_FALSE(s.memory.icms.Typed());
    EXPECT_EQ(static_cast<double>(s.outputIcmsMemory), 0);
    EXPECT_FALSE(s.changed);
    EXPECT_FALSE(s.btCalcular.enabled());
    EXPECT_EQ(Process().CurrentStoreName, "OLIRA");
}

TEST_F(SheetTest, LockingTakesAFieldOutOfTheTabOrder) {
    s.LockField(s.eIPI_Saida);
    EXPECT_TRUE(s.eIPI_Saida.readOnly());
    EXPECT_EQ(s.eIPI_Saida.color(), 0xDDDDDDu);
    // eCAT comes just before eIPI_Saida in the tab order, so one step forward shows whether the
    // locked field is skipped.
    window.Form().SetFocus(&s.eCAT);
    window.Form().SelectNext(true);
    EXPECT_EQ(window.Form().FocusedName(), "eICMS_Saida");
    s.UnlockField(s.eIPI_Saida);
    window.Form().SetFocus(&s.eCAT);
    window.Form().SelectNext(true);
    EXPECT_EQ(window.Form().FocusedName(), "eIPI_Saida");
}

// Every row of the event table: enter the field from a neutral one, leave it again.
struct EventRow {
    const char* field;
    // Counts entering and leaving together. eFrete has 2 because it recalculates on both.
    int recalcs;
    // Not tied to recalcs: VlCalculado1 recalculates without setting the flag, and VlCalculado2
    // sets it without recalculating.
    bool setsFlag;
    int derives;
    int snaps;
};

TEST_F(SheetTest, EventTable) {
    const EventRow rows[] = {
        {"eNF", 1, true, 0, 0},
        {"eDolarEntrada", 1, true, 0, 0},
        {"ePedido", 1, true, 0, 0},
        {"eDolarEntradaCalculado", 1, true, 0, 0},
        {"eIPI_Entrada", 1, true, 0, 0},
        {"eSubstituicao", 1, true, 0, 0},
        {"eICMS_Entrada", 1, true, 0, 0},
        {"ePIS_Entrada", 1, true, 0, 0},
        {"eCofins_Entrada", 1, true, 0, 0},
        {"eFrete", 2, true, 0, 0},
        {"eValorFabrica", 1, true, 0, 0},
        {"eFilial", 1, true, 0, 0},
        {"eCAT", 1, true, 0, 0},
        {"ePIS_Saida", 1, true, 0, 0},
        {"eCofins_Saida", 1, true, 0, 0},
        {"ePREVIDENCIA", 1, true, 0, 0},
        {"eCusto", 1, true, 0, 0},
        {"eLucro", 1, true, 0, 0},
        {"eICMS_Saida", 1, true, 0, 0},
        {"VlCalculado1", 1, false, 1, 0},
        {"VlCalculado2", 0, true, 0, 1},
        {"VlCalculado3", 0, false, 0, 1},
        {"VlCalculado4", 0, false, 0, 1},
        {"eData", 1, true, 0, 0},
        {"vlAtual1", 1, true, 0, 0},
        {"VlAtual6", 1, true, 0, 0},
        {"vlVeldra2", 1, true, 0, 0},
        {"VlVeldra5", 1, true, 0, 0},
        {"eIRPJ", 0, false, 0, 0},
        {"eCSLL", 0, false, 0, 0},
        {"eDespesas", 0, false, 0, 0},
        {"eIPI_Saida", 0, false, 0, 0},
        {"eCartaoCredito", 0, false, 0, 0},
        {"eQuantMaxima", 0, false, 0, 0},
        {"eDifBalcao1", 0, false, 0, 0},
        {"eDifBalcao2", 0, false, 0, 0},
        {"VlBalcao5", 0, false, 0, 0},
        {"eDataEntrada", 0, false, 0, 0},
    };
    // Both have rows in the table, and the ASSERT_TRUE on SetFocus below needs them to accept the
    // focus.
    s.eDolarEntrada.setEnabled(true);
    s.eDolarEntradaCalculado.setEnabled(true);
    // Two fields that run nothing on enter or leave.
    Control& neutral = s.eQuantMaxima;
    // Stands in when the row is eQuantMaxima itself, since moving from a field to itself would
    // test nothing.
    Control& otherNeutral = s.eIRPJ;
    for (const EventRow& row : rows) {
        Control& field = Field(QString::fromLatin1(row.field));
        Control& from = &field == &neutral ? otherNeutral : neutral;
        // Has to come before the resets, so that whatever leaving the previous field runs is not
        // counted for this row.
        window.Form().SetFocus(&from);
        s.changed = false;
        recalcs = derives = 0;
        snaps.clear();
        ASSERT_TRUE(window.Form().SetFocus(&field)) << row.field;
        window.Form().SetFocus(&from);
        EXPECT_EQ(recalcs, row.recalcs) << row.field;
        EXPECT_EQ(s.changed, row.setsFlag) << row.field;
        EXPECT_EQ(derives, row.derives) << row.field;
        EXPECT_EQ(static_cast<int>(snaps.size()), row.snaps) << row.field;
    }
}

TEST_F(SheetTest, DatesAndReferencePricesRecalculateOnlyWithExibirCalculado) {
    // Set silently, so the handler that disables buttons and moves the focus stays out of this
    // test. The flag must still be set, though nothing is recalculated.
    s.chCalculado.setCheckedSilently(false);
    window.Form().SetFocus(&s.eData);
    window.Form().SetFocus(&s.eNF);
    EXPECT_EQ(recalcs, 0);
    EXPECT_TRUE(s.changed);
}

TEST_F(SheetTest, UncheckingExibirCalculadoDisablesTheActionsAndShowsCalcular) {
    // Starts away from eCodigo, so the check below proves that unchecking moved the focus there.
    window.Form().SetFocus(&window.eLojas);
    s.chCalculado.setChecked(false);
    EXPECT_FALSE(window.btGravar.enabled());
    EXPECT_FALSE(window.btRepetir.enabled());
    EXPECT_FALSE(window.Button5.enabled());
    EXPECT_TRUE(s.btCalcular.visible());
    EXPECT_EQ(window.Form().FocusedName(), "eCodigo");
    s.btCalcular.click();
    EXPECT_EQ(recalcs, 1);
    s.chPrecoPadrao.setChecked(false);  // same handler, state of "Exibir calculado"
    EXPECT_TRUE(s.btCalcular.visible());
    s.chCalculado.setChecked(true);
    EXPECT_TRUE(window.btGravar.enabled());
    EXPECT_FALSE(s.btCalcular.visible());
}

TEST_F(SheetTest, ManualRateMemoryRecordsEnterAndLeave) {
    s.Write(s.eICMS_Entrada, 3.5);
    window.Form().SetFocus(&s.eICMS_Entrada);
    // Plain text as typed, not passed through Write, so the field shows "12" until leaving it
    // formats the text.
    s.eICMS_Entrada.setText("12");
    window.Form().SetFocus(&s.eNF);
    EXPECT_EQ(static_cast<double>(s.memory.icms.enter), 3.5);
    EXPECT_EQ(static_cast<double>(s.memory.icms.leave), 12.0);
    EXPECT_TRUE(s.memory.icms.Typed());
    EXPECT_EQ(s.eICMS_Entrada.text(), "12,00");  // shown in its format once left
    // Entered again and left unchanged: no longer typed.
    window.Form().SetFocus(&s.eICMS_Entrada);
    // This visit records 12 on entering and 12 on leaving. A rate counts as typed only when the
    // two differ.
    window.Form().SetFocus(&s.eNF);
    EXPECT_FALSE(s.memory.icms.Typed());
}

TEST_F(SheetTest, FreightAndPurchaseDateAndOutputIcmsMemories) {
    s.Write(s.eSubstituicao, 4.5);
    s.Write(s.eICMS_Entrada, 12);
    // Entering the freight zeroes the input ICMS and recalculates at once, but does not yet set
    // the changed flag.
    window.Form().SetFocus(&s.eFrete);
    EXPECT_EQ(Value("eICMS_Entrada"), 0);
    EXPECT_EQ(recalcs, 1);
    EXPECT_FALSE(s.changed);

    int passCleared = 0;
    s.actions.clearSavePassDone = [&] { ++passCleared; };
    // One move that both leaves the freight and enters the purchase date. Afterwards the
    // substitution rate of 4.5 is remembered and the save pass has been cleared once.
    window.Form().SetFocus(&s.eDataEntrada);
    EXPECT_EQ(static_cast<double>(s.memory.substitution.leave), 4.5);
    EXPECT_EQ(passCleared, 1);

    s.Write(s.eICMS_Saida, 18);
    window.Form().SetFocus(&s.eICMS_Saida);
    window.Form().SetFocus(&s.eNF);
    s.Write(s.eICMS_Saida, 4);  // a rule sets another rate
    // Entering again brings back the 18 from the earlier visit, over the 4 written in between.
    window.Form().SetFocus(&s.eICMS_Saida);
    EXPECT_EQ(Value("eICMS_Saida"), 18);
}

TEST_F(SheetTest, AChangedDollarQuoteIsDatedToday) {
    const test::Today today;
    s.Write(s.eDolarPago, 5.1);
    s.eDtDolarPago.setText("03/03/2026");
    window.Form().SetFocus(&s.eDolarPago);
    window.Form().SetFocus(&s.eDtDolarPago);  // unchanged: the date stays
    EXPECT_EQ(s.eDtDolarPago.text(), "03/03/2026");
    // Keeps 5.1 as the value to compare with. The comparison itself runs when the date field is
    // entered.
    window.Form().SetFocus(&s.eDolarPago);
    s.eDolarPago.setText("5,35");
    window.Form().SetFocus(&s.eDtDolarPago);
    EXPECT_TRUE(today.Is(s.eDtDolarPago.text())) << s.eDtDolarPago.text().toStdString();
    s.eDtDolarPago.setText("03/03/2026");
    window.Form().SetFocus(&s.eNF);
    // The kept value is still 5.1 and the quote 5.35, so a date set by hand is replaced again.
    // Only a new entry into eDolarPago renews the kept value.
    window.Form().SetFocus(&s.eDtDolarPago);  // still another value than at the last entry
    EXPECT_TRUE(today.Is(s.eDtDolarPago.text())) << s.eDtDolarPago.text().toStdString();
}

TEST_F(SheetTest, CounterPriceTwoFollowsCounterPriceOneOnEnter) {
    s.Write(*s.calculated[4], 100);
    // From a first counter price of 100 the second becomes 105 here and 110 in a bicycle store.
    // Entering either the price or its difference field sets it.
    Process().BicycleStore = false;
    window.Form().SetFocus(s.calculated[5]);
    EXPECT_EQ(Value("VlBalcao6"), 105);
    window.Form().SetFocus(&s.eNF);
    Process().BicycleStore = true;
    window.Form().SetFocus(&s.eDifBalcao2);
    EXPECT_EQ(Value("VlBalcao6"), 110);
    // Process() outlives this test, so a value left on would reach the tests that follow.
    Process().BicycleStore = false;
    EXPECT_GT(margins, 0);  // the text of VlBalcao6 changed
}

TEST_F(SheetTest, PricesTwoToFourSnapAgainstThePriceAbove) {
    s.Write(*s.calculated[0], 50);
    s.Write(*s.calculated[1], 52);
    window.Form().SetFocus(s.calculated[1]);
    window.Form().SetFocus(&s.eNF);
    // Stops the test here if nothing was recorded, as snaps[0] would then read past the end.
    ASSERT_EQ(snaps.size(), 1u);
    // The pair is the price being left and its floor, which is the price one step above it in the
    // sheet.
    EXPECT_EQ(snaps[0], (std::pair<double, double>{52, 50}));
    EXPECT_EQ(Value("VlCalculado2"), 53);
}

TEST_F(SheetTest, KeysInTheSheet) {
    KeyPress point{Key::Other, QStringLiteral(".")};
    // Called directly: the handler changes the key press in place, so the decimal point arrives as
    // a comma.
    s.eNF.onKeyPress(point);
    EXPECT_EQ(point.text, ",");
    window.Form().SetFocus(&s.eNF);
    KeyPress enter{Key::Enter, QString()};
    s.eNF.onKeyPress(enter);
    EXPECT_EQ(window.Form().FocusedName(), "ePedido");
}

TEST_F(SheetTest, ContextReadsStoreAndCode) {
    window.eLojas.setItemIndex(8);
    window.eCodigo.setText("1000101");
    Process().BicycleStore = true;
    CalculationContext context = s.Context();
    EXPECT_EQ(context.store, "CV-MARUJA");
    EXPECT_EQ(context.code, 1000101);
    EXPECT_TRUE(context.bicycleStore);
    // One stray letter makes the whole code 0; the leading 12 is not used. Context() reads the
    // field anew at each call.
    window.eCodigo.setText("12a");
    EXPECT_EQ(s.Context().code, 0);
    Process().BicycleStore = false;
}

}  // namespace
}  // namespace quiravo
