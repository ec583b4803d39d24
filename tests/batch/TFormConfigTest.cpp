/*
 * These tests drive the column configuration dialog through its form model, using the same
 * controls, clicks and key presses a user would. The usual path is to load a ColumnConfig from an
 * INI file, pass it to Fill, change controls, accept with Ok and load the file again to see what
 * was stored. Scripted prompts play the part of the modal loop and collect the message boxes. The
 * dialog and the loader share one path in a temporary folder, so a test that writes no file first
 * starts from a missing one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "batch/TFormConfig.h"
#include "support/QtPrint.h"
#include "support/ScriptedPrompts.h"

namespace quiravo {
namespace {

// Reads raw bytes without text translation, so line endings take part in comparisons. A file that
// cannot be opened gives the same empty result as an empty file.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Member order matters here: path is built from dir, and dialog from path and prompts. Destruction
// runs in reverse, so the dialog is gone before the temporary folder is removed.
class TFormConfigTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath("config_columns.ini");
    test::ScriptedPrompts prompts;
    TFormConfig dialog{path, prompts};
    Control& Get(const char* name) { return dialog.Form().Get(QString::fromLatin1(name)); }
    // Serves names built at run time, such as "e50Preco3"; the temporary byte array lives until
    // the end of the calling expression, which is long enough for the lookup.
    Control& Get(const QByteArray& name) { return Get(name.constData()); }
    // Focuses the control and then replaces its whole text. The key handler is not called, so key
    // filters play no part in text entered this way.
    void Type(const char* name, const QString& text) {
        Control& control = Get(name);
        dialog.Form().SetFocus(&control);
        control.setText(text);
    }
    // Calls the handler directly and returns the press as the handler left it: it may have
    // rewritten the text or marked the key as dropped. Neither the focus nor the control's text is
    // set here, so a test that depends on the focus must set it first.
    KeyPress Press(const char* name, Key key, const QString& text = QString()) {
        KeyPress press{key, text, false};
        Control& control = Get(name);
        control.onKeyPress(press);
        return press;
    }
};

TEST_F(TFormConfigTest, AFreshInstallationShowsZerosAndOkWritesEverySection) {
    dialog.Fill(LoadColumnConfig(path));
    EXPECT_EQ(dialog.eCabecalho.text(), "0");
    EXPECT_EQ(dialog.eAba.text(), "0");
    EXPECT_EQ(dialog.lblBanner.text(), "[  Informar as letras das colunas  ]");
    EXPECT_EQ(dialog.GroupBox1.text(), " Flags Compras ");
    QStringList captions;
    for (const auto& column : dialog.Columns) captions << column.caption->text();
    EXPECT_EQ(captions, (QStringList{"Normal", "70.000", "50.000", "60.000", "80.000", "90.000"}));
    // These three columns are disabled as a whole, and index -1 means their rule box shows no
    // choice.
    for (int c : {TFormConfig::Column60, TFormConfig::Column80, TFormConfig::Column90}) {
        const auto& column = dialog.Columns[c];
        EXPECT_FALSE(column.caption->enabled());
        EXPECT_FALSE(column.rule->enabled());
        EXPECT_EQ(column.rule->itemIndex(), -1);
        EXPECT_FALSE(column.clear->enabled());
        EXPECT_FALSE(column.tableCheck->enabled());
        EXPECT_FALSE(column.tableEdit->enabled());
        for (Control* price : column.price) EXPECT_FALSE(price->enabled());
    }
    EXPECT_EQ(dialog.Columns[TFormConfig::Column50].rule->text(), QStringLiteral("Cálculo"));

    // Runs while Execute has the dialog open and plays the user. Both numbers are typed because
    // the initial 0 is not accepted for the sheet.
    prompts.dialogScript = [&](FormModel&) {
        Type("eCabecalho", "1");
        Type("eAba", "1");
        Type("eCodigo", "A");
        Type("eEmpresa", "B");
        Type("eNrPreco1", "C");
        Get("btOk").click();
        return true;
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(prompts.dialogs, QStringList{TFormConfig::kTitle});
    const QString file = QString::fromLatin1(Contents(path));
    QStringList sections;
    // Splitting on CR LF also checks the line endings: with bare LF the whole file would be one
    // line and at most one section would be found.
    for (const QString& line : file.split("\r\n"))
        if (line.startsWith('[')) sections << line;
    EXPECT_EQ(sections, (QStringList{"[LINHA]", "[ABA]", "[COLUNA]", "[COMPRAS]", "[NORMAL]",
                                     "[50000]", "[60000]", "[70000]", "[80000]", "[90000]"}));
    const ColumnConfig read = LoadColumnConfig(path);
    EXPECT_EQ(read.Cabecalho, 1);
    EXPECT_EQ(read.Aba, 1);
    EXPECT_EQ(read.Codigo, "A");
    EXPECT_EQ(read.Empresa, "B");
    EXPECT_EQ(read.Tabelas[GroupNormal].Preco[0], "C");
    for (int group : {GroupNormal, Group50000, Group70000})
        EXPECT_EQ(read.Tabelas[group].RegraPrecoCalculo, 0);
    // The disabled columns store -1, the index their empty rule box shows, while the enabled ones
    // store 0, shown as "Cálculo".
    for (int group : {Group60000, Group80000, Group90000})
        EXPECT_EQ(read.Tabelas[group].RegraPrecoCalculo, -1);
}

TEST_F(TFormConfigTest, CalculoOnNormalAndPrecoAnteriorOnFiftyAlone) {
    dialog.Fill(LoadColumnConfig(path));
    // A rule chosen under Normal spreads to the 70 and 50 columns, which is why the loop below
    // finds the price fields of all three enabled.
    dialog.ChooseRule(TFormConfig::ColumnNormal, RuleIndividual);
    for (int c : {TFormConfig::ColumnNormal, TFormConfig::Column70, TFormConfig::Column50})
        for (Control* price : dialog.Columns[c].price) {
            EXPECT_TRUE(price->enabled());
            // Every field gets a letter so that the clearing done by the next rule can be seen.
            price->setText("Z");
        }
    dialog.ChooseRule(TFormConfig::ColumnNormal, RuleCalculation);
    for (int c : {TFormConfig::ColumnNormal, TFormConfig::Column70, TFormConfig::Column50}) {
        const auto& column = dialog.Columns[c];
        EXPECT_EQ(column.rule->text(), QStringLiteral("Cálculo"));
        EXPECT_TRUE(column.price[0]->enabled());
        EXPECT_EQ(column.price[0]->text(), "Z");
        // Under the calculation rule the first price, index 0, keeps its letter; indexes 1 to 5,
        // prices 2 to 6, are disabled and emptied.
        for (int i = 1; i < 6; ++i) {
            EXPECT_FALSE(column.price[i]->enabled());
            EXPECT_TRUE(column.price[i]->text().isEmpty());
        }
    }
    dialog.ChooseRule(TFormConfig::Column50, RulePreviousPrice);
    for (Control* price : dialog.Columns[TFormConfig::Column50].price) {
        EXPECT_FALSE(price->enabled());
        EXPECT_TRUE(price->text().isEmpty());
    }
    // The spreading goes one way: a choice made in column 50 leaves column 70 on its own rule.
    EXPECT_EQ(dialog.Columns[TFormConfig::Column70].rule->itemIndex(), RuleCalculation);
    dialog.eCabecalho.setText("1");
    dialog.eAba.setText("1");
    dialog.btOkClick();
    const ColumnConfig read = LoadColumnConfig(path);
    EXPECT_EQ(read.Tabelas[Group50000].RegraPrecoCalculo, RulePreviousPrice);
    // One group with the previous-price rule is enough here, as Normal and 70 are still on
    // calculation.
    EXPECT_TRUE(UsePreviousPrices(read));
    EXPECT_FALSE(read.Tabelas[Group50000].HasPrices);
}

TEST_F(TFormConfigTest, FillingChecksTheTableBoxOfAGroupWithPricesAndNoTableColumn) {
    ColumnConfig config;
    config.Cabecalho = 2;
    config.Aba = 3;
    // Group 50000 has a price but no table letter, so its box gets checked; group 70000 below also
    // has the letter "H", so its box stays clear.
    config.Tabelas[Group50000].Preco[0] = "F";
    config.Tabelas[Group50000].HasPrices = true;
    config.Tabelas[Group50000].RegraPrecoCalculo = RuleIndividual;
    config.Tabelas[Group70000].Preco[0] = "G";
    config.Tabelas[Group70000].HasPrices = true;
    config.Tabelas[Group70000].EntraSaiTabela = "H";
    config.Tabelas[Group60000].Preco[2] = "K";  // a disabled column shows its letters
    // This rule is neither shown nor kept: the disabled column displays -1 and Ok writes -1, while
    // the letter "K" survives the round trip.
    config.Tabelas[Group60000].RegraPrecoCalculo = RuleIndividual;
    dialog.Fill(config);
    EXPECT_TRUE(Get("eEntraTabela50").checked());
    EXPECT_FALSE(Get("eEntraTabela70").checked());
    EXPECT_EQ(Get("e60Preco3").text(), "K");
    EXPECT_EQ(Get("eRegra60").itemIndex(), -1);
    EXPECT_EQ(Get("eRegra50").text(), "Individual");
    EXPECT_TRUE(Get("e50Preco2").enabled());
    dialog.btOkClick();
    const QByteArray file = Contents(path);
    // The check mark is not stored under a key of its own. The key EntraSaiTabela would not match
    // this search.
    EXPECT_FALSE(file.contains("EntraTabela="));

    // "Limpar": a group's prices, quantity and table mark; under "Normal" its prices only.
    Get("eQuantidade50").setText("Q");
    Get("eEntraSaiTabela50").setText("T");
    Get("eNrPreco1").setText("N");
    Get("btLimpar50").click();
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(Get(QStringLiteral("e50Preco%1").arg(i).toLatin1()).text().isEmpty());
    EXPECT_TRUE(Get("eQuantidade50").text().isEmpty());
    EXPECT_TRUE(Get("eEntraSaiTabela50").text().isEmpty());
    EXPECT_FALSE(Get("eEntraTabela50").checked());
    EXPECT_EQ(Get("e70Preco1").text(), "G");
    Get("eEntraSaiTabela70").setText("H");
    Get("btLimparNr").click();
    EXPECT_TRUE(Get("eNrPreco1").text().isEmpty());
    EXPECT_EQ(Get("eEntraSaiTabela70").text(), "H");
    // This reads what Ok saved before the clearing above, so those clicks do not show in it.
    const ColumnConfig read = LoadColumnConfig(path);
    EXPECT_EQ(read.Tabelas[Group60000].Preco[2], "K");
    EXPECT_EQ(read.Tabelas[Group60000].RegraPrecoCalculo, -1);
    EXPECT_EQ(read.Tabelas[Group50000].RegraPrecoCalculo, RuleIndividual);
    EXPECT_EQ(read.Cabecalho, 2);
    EXPECT_EQ(read.Aba, 3);
}

TEST_F(TFormConfigTest, UpperCaseFourLettersAndTheNumberKeys) {
    dialog.Fill(LoadColumnConfig(path));
    // The key handler changes the letter inside the press itself, before it would reach the field.
    EXPECT_EQ(Press("eCodigo", Key::Other, "a").text, "A");
    EXPECT_EQ(Get("eCodigo").maxLength(), 4);
    EXPECT_EQ(Get("e50Preco1").maxLength(), 4);
    EXPECT_EQ(Get("eCabecalho").maxLength(), 0);
    EXPECT_TRUE(Press("eCabecalho", Key::Other, "a").dropped);
    // The filter judges single characters, so a dot passes here although Ok later refuses a number
    // such as "1.5".
    EXPECT_FALSE(Press("eCabecalho", Key::Other, ".").dropped);
    EXPECT_FALSE(Press("eAba", Key::Other, "7").dropped);
    EXPECT_FALSE(Press("eAba", Key::Backspace, "\b").dropped);
    // Pasted in lower case: stored in upper case.
    dialog.eCabecalho.setText("1");
    dialog.eAba.setText("1");
    // setText goes round the key handler, so the upper case read back below has to come from
    // saving.
    Get("eObs").setText("ab");
    Get("eQuantidade70").setText("q");
    dialog.btOkClick();
    const ColumnConfig read = LoadColumnConfig(path);
    EXPECT_EQ(read.Obs, "AB");
    EXPECT_EQ(read.Tabelas[Group70000].Quantidade, "Q");
}

TEST_F(TFormConfigTest, EnterFollowsTheChainAndEscCancels) {
    dialog.Fill(LoadColumnConfig(path));  // rule "Cálculo": Preço 2 .. 6 disabled
    struct Case {
        const char* from;
        const char* to;
    };
    // Disabled fields are skipped: from eNrPreco1 the focus passes prices 2 to 6 and lands on
    // e70Preco1. The pairs rely on the calculation rule still being in force.
    for (const Case& c :
         {Case{"eCabecalho", "eAba"}, Case{"eFlag6", "eFlagAbc"}, Case{"eFlagAbc", "eRegraNr"},
          Case{"eRegraNr", "eNrPreco1"}, Case{"eNrPreco1", "e70Preco1"},
          Case{"e70Preco1", "e50Preco1"}, Case{"e50Preco1", "eQuantidade50"},
          Case{"eQuantidade70", "eEntraSaiTabela70"}, Case{"eEntraSaiTabela70", "eRegra50"},
          Case{"eEntraSaiTabela50", "btOk"}, Case{"eCompras1", "eCompras2"},
          Case{"eCompras3", "eObs"}, Case{"eObs", "btOk"}}) {
        SCOPED_TRACE(c.from);
        dialog.Form().SetFocus(QString::fromLatin1(c.from));
        // Enter is consumed once it has moved the focus.
        EXPECT_TRUE(Press(c.from, Key::Enter, "\r").dropped);
        EXPECT_EQ(dialog.Form().FocusedName(), QString::fromLatin1(c.to));
    }
    // With individual prices the second field is enabled, so the same key from the same field now
    // stops there.
    dialog.ChooseRule(TFormConfig::ColumnNormal, RuleIndividual);
    dialog.Form().SetFocus("eNrPreco1");
    Press("eNrPreco1", Key::Enter, "\r");
    EXPECT_EQ(dialog.Form().FocusedName(), "eNrPreco2");

    QSignalSpy closes(&dialog.Form(), &FormModel::closeRequested);
    Press("e50Preco1", Key::Escape);
    ASSERT_EQ(closes.size(), 1);
    // The signal's argument carries the outcome: false for a cancel, true for an accepted Ok.
    EXPECT_FALSE(closes[0][0].toBool());
    EXPECT_FALSE(dialog.Confirmed());
}

TEST_F(TFormConfigTest, CancelarAndABadHeaderRowLeaveTheFileByteForByte) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The unknown key makes a rewrite that drops foreign entries visible in the byte comparison.
    file.write(
        "[LINHA]\r\nCabecalho=4\r\n[COLUNA]\r\nCodigo=A\r\nChaveDoComprador=X\r\n[ABA]\r\nAba="
        "2\r\n");
    file.close();
    const QByteArray before = Contents(path);

    dialog.Fill(LoadColumnConfig(path));
    prompts.dialogScript = [&](FormModel&) {
        Type("eCodigo", "Z");
        Get("btCancelar").click();
        return false;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Contents(path), before);

    QSignalSpy closes(&dialog.Form(), &FormModel::closeRequested);
    for (const char* bad : {"1.5", "", "1a"}) {
        SCOPED_TRACE(bad);
        // Cleared in each round so that index 0 is the message for the current text.
        prompts.messages.clear();
        dialog.eCabecalho.setText(QString::fromLatin1(bad));
        dialog.btOkClick();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Linha Cabeçalho: ")))
            << prompts.messages[0].toStdString();
        EXPECT_EQ(prompts.icons[0], MessageIcon::Error);
        EXPECT_EQ(dialog.Form().FocusedName(), "eCabecalho");
        EXPECT_EQ(Contents(path), before);
        EXPECT_FALSE(dialog.Confirmed());
    }
    EXPECT_EQ(prompts.messages[0],
              QStringLiteral("Linha Cabeçalho: '1a' não é um número inteiro."));
    // With a valid header row the check goes on to the sheet number, where 0 is a whole number but
    // is still refused.
    dialog.eCabecalho.setText("2");
    dialog.eAba.setText("0");
    dialog.btOkClick();
    EXPECT_TRUE(prompts.messages.last().startsWith(QStringLiteral("Número da Aba: ")));
    EXPECT_EQ(Contents(path), before);
    EXPECT_TRUE(closes.isEmpty());

    // A key the dialog does not write survives "Ok".
    dialog.eAba.setText("1");
    dialog.btOkClick();
    // One close in total: the four refused attempts before it asked for none.
    ASSERT_EQ(closes.size(), 1);
    EXPECT_TRUE(closes[0][0].toBool());
    EXPECT_TRUE(Contents(path).contains("ChaveDoComprador=X\r\n"));
    EXPECT_EQ(LoadColumnConfig(path).Cabecalho, 2);
}

}  // namespace
}  // namespace quiravo
