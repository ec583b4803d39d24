/*
 * Pins down the batch list: the fixed table of fields, and rows whose cells are written by two
 * routes. Set takes a value from code, converts or cuts it to fit the field and throws AppError
 * when it cannot. SetText takes what a user typed and answers false with a Portuguese message when
 * it does not fit. Text and VisibleRows then show how stored cells are displayed and which rows a
 * filter lets through.
 */
#include <gtest/gtest.h>

#include "batch/BatchList.h"
#include "core/AppError.h"
#include "support/QtPrint.h"

namespace quiravo {
namespace {

TEST(BatchListTest, FieldsInOrderWithTypesSizesAndLabels) {
    const auto& fields = ListFields();
    ASSERT_EQ(fields.size(), 45u);
    EXPECT_STREQ(fields[0].name, "Codigo");
    EXPECT_EQ(fields[0].Label(), "Código");
    EXPECT_EQ(fields[CodRef].Label(), "CodRef");
    EXPECT_EQ(fields[Valor].Label(), "Valor Base");
    EXPECT_EQ(fields[NovoPreco1].Label(), "Novo Preço 1");
    EXPECT_EQ(fields[NovoPreco2].Label(), "NovoPreco2");
    EXPECT_STREQ(fields[44].name, "PrecoMinimo2");
    struct Case {
        int field;
        FieldType type;
        int size;
    };
    // Size is a length in characters and matters for String fields; the Integer and Float ones
    // here carry 0. Quantidade is a String of 6, just enough for the largest quantity accepted,
    // 999999.
    for (const Case& c :
         {Case{Produto, FieldType::String, 60}, Case{Empresa, FieldType::String, 60},
          Case{Calculado, FieldType::String, 3}, Case{Flag5, FieldType::String, 3},
          Case{Flag6, FieldType::Integer, 0}, Case{ABC, FieldType::String, 1},
          Case{Tabela, FieldType::String, 1}, Case{Quantidade, FieldType::String, 6},
          Case{RegraPrecoCalculo, FieldType::Integer, 0}, Case{Origem, FieldType::Integer, 0},
          Case{Obs, FieldType::String, 150}, Case{PrecoMinimo, FieldType::Float, 0}}) {
        SCOPED_TRACE(fields[c.field].name);
        EXPECT_EQ(fields[c.field].type, c.type);
        EXPECT_EQ(fields[c.field].size, c.size);
    }
    EXPECT_EQ(FindField("abc"), ABC);
    EXPECT_EQ(FindField("NOVOPRECO6"), NovoPreco6);
    EXPECT_EQ(FindField("Nome"), -1);
}

// The cut counts characters, not bytes: "NÃO!" in the size 3 field Calculado leaves "NÃO", though
// that already takes four bytes in UTF-8. In the one-character Tabela, "SIM" leaves "S".
TEST(BatchListTest, StringsAreCutToTheirSizeWhenStored) {
    BatchList list;
    const int row = list.Append();
    list.Set(row, Produto, QString(70, QLatin1Char('x')));
    list.Set(row, Tabela, QStringLiteral("SIM"));
    list.Set(row, Calculado, QStringLiteral("NÃO!"));
    EXPECT_EQ(list.String(row, Produto).size(), 60);
    EXPECT_EQ(list.String(row, Tabela), "S");
    EXPECT_EQ(list.String(row, Calculado), "NÃO");
}

TEST(BatchListTest, TypedTextOfTheWrongTypeIsRefusedWithAClearMessage) {
    struct Case {
        int field;
        const char* typed;
        bool accepted;
        QVariant value;
        const char* error;
    };
    // In a price the comma is the decimal sign and dots before it group thousands, so "1.234,56"
    // gives 1234.56; without a comma, "12.5" reads the dot as the decimal sign. Quantidade takes
    // the dot as a thousands sign instead: " 1.000 " is trimmed and stored as "1000".
    const Case cases[] = {
        {NovoPreco1, "12,50", true, 12.5, ""},
        {NovoPreco1, "1.234,56", true, 1234.56, ""},
        {NovoPreco1, "12.5", true, 12.5, ""},
        {NovoPreco1, "", true, QVariant(), ""},
        {NovoPreco1, "12a", false, QVariant(),
         "'12a' não é um valor numérico válido para o campo Novo Preço 1"},
        {Flag6, "7", true, 7, ""},
        {Flag6, "1,5", false, QVariant(), "'1,5' não é um valor inteiro válido para o campo Flag6"},
        {Origem, "x", false, QVariant(), "'x' não é um valor inteiro válido para o campo Origem"},
        {Flag1, "ABCD", true, QStringLiteral("ABC"), ""},
        {Quantidade, "12", true, QStringLiteral("12"), ""},
        {Quantidade, " 1.000 ", true, QStringLiteral("1000"), ""},
        {Quantidade, " ", true, QVariant(), ""},
        {Quantidade, "1,5", false, QVariant(),
         "'1,5' não é um valor válido para o campo Quantidade: a quantidade é um número inteiro "
         "de 0 a 999999"},
        {Quantidade, "abc", false, QVariant(),
         "'abc' não é um valor válido para o campo Quantidade: a quantidade é um número inteiro "
         "de 0 a 999999"},
        {Quantidade, "-3", false, QVariant(),
         "'-3' não é um valor válido para o campo Quantidade: a quantidade é um número inteiro "
         "de 0 a 999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        BatchList list;
        const int row = list.Append();
        // The cell starts at 99 so that both outcomes show: blank text must replace it with null,
        // and refused text must leave it alone.
        list.Set(row, c.field, 99);
        QString error;
        EXPECT_EQ(list.SetText(row, c.field, QString::fromUtf8(c.typed), &error), c.accepted);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        if (c.accepted) {
            EXPECT_EQ(list.Value(row, c.field), c.value);
            EXPECT_EQ(list.Value(row, c.field).isNull(), c.value.isNull());
        } else {
            EXPECT_EQ(list.Value(row, c.field).toInt(), 99);  // kept
        }
    }
    BatchList list;
    const int row = list.Append();
    // Set has no error text to fill in, so a value that does not fit throws. The string "2" does
    // convert and is stored as the integer 2.
    EXPECT_THROW(list.Set(row, Flag6, 1.5), AppError);
    EXPECT_THROW(list.Set(row, Origem, QStringLiteral("A")), AppError);
    list.Set(row, Origem, QStringLiteral("2"));
    EXPECT_EQ(list.Value(row, Origem), QVariant(2));
}

TEST(BatchListTest, DisplayTextsAndFilters) {
    BatchList list;
    // Rows 0, 1 and 2 get profits 5, -2.5 and 0. Only row 1 is marked as not calculated, so both
    // filters must pick it, and a zero profit must not count as negative.
    for (double profit : {5.0, -2.5, 0.0}) {
        const int row = list.Append();
        list.Set(row, Lucro, profit);
        list.Set(row, Calculado, profit < 0 ? kCalculatedNo : kCalculatedYes);
    }
    list.Set(0, NovoPreco2, 55.0);
    list.Set(0, PrecoMinimo, 12.5);
    list.Set(0, Codigo, 1000001);
    // The format depends on the field: new prices and profit are padded to two decimals, while the
    // minimum price stays "12,5" and a code gets no thousands sign. A cell that was not set shows
    // as empty text.
    EXPECT_EQ(list.Text(0, NovoPreco2), "55,00");
    EXPECT_EQ(list.Text(1, Lucro), "-2,50");
    EXPECT_EQ(list.Text(0, PrecoMinimo), "12,5");
    EXPECT_EQ(list.Text(0, Codigo), "1000001");
    EXPECT_EQ(list.Text(0, NovoPreco3), "");

    EXPECT_EQ(FilterExpression(ListFilter::NotCalculated), QStringLiteral("calculado = 'NÃO'"));
    EXPECT_EQ(FilterExpression(ListFilter::NegativeProfit), "Lucro < 0");
    list.SetFilter(ListFilter::NegativeProfit);
    EXPECT_EQ(list.VisibleRows(), (std::vector<int>{1}));
    list.SetFilter(ListFilter::NotCalculated);
    EXPECT_EQ(list.VisibleRows(), (std::vector<int>{1}));
    list.SetFilter(ListFilter::All);
    EXPECT_EQ(list.VisibleRows().size(), 3u);
}

}  // namespace
}  // namespace quiravo
