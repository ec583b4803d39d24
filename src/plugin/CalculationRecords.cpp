// What a save leaves behind, read back: the last calculation, who made it, the head
// store's prices; and the previous prices a batch run keeps.
#include "plugin/CalculationRecords.h"

#include <QDate>

#include "core/Decimal.h"
#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {

// The three labels are references to controls that the sheet's form creates here, and the sheet,
// connection and link are kept by reference as well. This object therefore owns none of them, and
// all must outlive it.
CalculationRecords::CalculationRecords(PricingSheet& sheet, Connection& connection,
                                       const WindowLink& link)
    : sheet_(sheet),
      connection_(connection),
      link_(link),
      Label57(sheet.form.Add(QStringLiteral("Label57"), ControlKind::Label)),
      LabelLucroVeldra(sheet.form.Add(QStringLiteral("LabelLucroVeldra"), ControlKind::Label)),
      Label30(sheet.form.Add(QStringLiteral("Label30"), ControlKind::Label)) {}

void CalculationRecords::SavePreviousPrices(int code) {
    const WindowLink::StatusScope status(link_);
    link_.ShowStatus(QStringLiteral("Salvando preço anterior"));
    // The code itself decides how far the copy reaches: a reference code selects each row of its
    // family through codigo_referencia, while another code selects by codigo alone. The column
    // lists of the two statements must stay alike, because the loop below reads both results by
    // the same names.
    const bool family = ProductCode(code).IsReference();
    const Rows rows =
        Statement(
            connection_,
            family
                ? QStringLiteral(
                      "select codigo_referencia, codigo, tabela, Veldra1, Veldra2, Veldra3, "
                      "Veldra4, "
                      "Veldra5, Veldra6, estoque_atual, custo_saida, custo_filial, preco_fabrica "
                      "from produtos where codigo_referencia = :Codigo order by codigo")
                : QStringLiteral(
                      "select codigo_referencia, codigo, tabela, Veldra1, Veldra2, Veldra3, "
                      "Veldra4, "
                      "Veldra5, Veldra6, estoque_atual, custo_saida, custo_filial, preco_fabrica "
                      "from produtos where codigo = :Codigo order by codigo"))
            .Bind("Codigo", code)
            .Select();
    // Row by row, each committed on its own.
    for (const Record& r : rows) {
        // The names shift between the tables: codigo_referencia goes to produto and codigo goes to
        // codigo_promocional. Rows of one family thus share produto and differ in
        // codigo_promocional. Data carries the day without a time.
        Row row{{"Data", QDate::currentDate()},
                {"produto", r.value("codigo_referencia")},
                {"codigo_promocional", r.value("codigo")},
                {"tabela", r.value("tabela")},
                {"promocao_n", 0},
                {"custo_saida", r.value("custo_saida")},
                {"custo_filial", r.value("custo_filial")},
                {"preco_fabrica", r.value("preco_fabrica")},
                {"estoque", r.value("estoque_atual")}};
        // The column number is put into both names, so i = 3 copies Veldra3 into preco3.
        for (int i = 1; i <= 6; ++i)
            row.Set(QStringLiteral("preco%1").arg(i), r.value(QStringLiteral("Veldra%1").arg(i)));
        // Because rows are committed singly, a failure on the third row leaves the first two
        // copies in place.
        UpsertRow(connection_, erp::preco_anterior, row);
    }
}

void CalculationRecords::ShowLastCalculation() {
    const WindowLink::StatusScope status(link_);
    link_.ShowStatus(QStringLiteral("Verificando último cálculo do produto"));
    const Rows rows =
        Statement(connection_, QStringLiteral("select first 1 usuario, data_hora from log_calculo "
                                              "where codigo = :Codigo order by data_hora desc"))
            .Bind("Codigo", link_.Code())
            .Select();
    // Both stay empty when the product has no log entry. The label is rewritten all the same, so
    // the name and time of the product shown before do not linger.
    QString user, when;
    if (!rows.empty()) {
        user = rows[0].value(0).toString().trimmed();
        when = rows[0].value(1).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    Label57.setText(QStringLiteral("Último Cálculo: ") + user + QStringLiteral(" em ") + when);
    // Clearing the mark here means that edits made before this call no longer count as changes.
    // Call it after the fields are filled, not in the middle of loading.
    sheet_.changed = false;
}

void CalculationRecords::ShowHeadStorePrices() {
    const WindowLink::StatusScope status(link_);
    link_.ShowStatus(QStringLiteral("Colhendo informações da Veldra"));
    const QString headStore = Process().DatabasePathOfStore(QString::fromLatin1(kHeadStore));
    // Runs against whatever database the connection is on when it is called, so it must be called
    // inside the visit and not before. The inner join makes a product without a Calculo record
    // come back empty, just like one the head store does not have.
    auto read = [&] {
        return Statement(
                   connection_,
                   QStringLiteral(
                       "select p.Veldra1, p.Veldra2, p.Veldra3, p.Veldra4, p.Veldra5, p.Veldra6, "
                       "c.Lucro from Produtos p join Calculo c on c.Codigo = p.Codigo "
                       "where p.Codigo = :Codigo"))
            .Bind("Codigo", link_.Code())
            .Select();
    };
    // A visit: the window is back on the selected store afterwards, also when the read
    // fails, so that no later write reaches the head store by accident.
    Rows rows;
    // Paths that differ only in letter case count as the same database, in which case the read
    // needs no visit.
    if (connection_.DatabaseName().toLower() == headStore.toLower()) {
        rows = read();
    } else {
        // The visit ends with this block. The rows are declared outside it so that the result is
        // still there for the code that follows.
        DatabaseVisit visit(connection_, headStore);
        rows = read();
    }
    // Zeros replace the prices of the product shown before, which would otherwise look like this
    // one's.
    if (rows.empty()) {
        for (Control* price : sheet_.headStore) sheet_.Write(*price, 0);
        LabelLucroVeldra.setText(QStringLiteral("Produtos não calculado na Veldra"));
        return;
    }
    // Values are taken by position: columns 0 to 5 are Veldra1 to Veldra6, and column 6 is Lucro,
    // used below. Changing the order of the select list changes which price lands in which field.
    for (int i = 0; i < 6; ++i) sheet_.Write(*sheet_.headStore[i], rows[0].value(i).toDouble());
    LabelLucroVeldra.setText(QStringLiteral("Lucro Veldra: ") +
                             FormatDecimal(rows[0].value(6).toDouble(), 2, true));
}

void CalculationRecords::ReloadLastCalculation() {
    const WindowLink::StatusScope status(link_);
    PricingSheet& s = sheet_;
    link_.ShowStatus(QStringLiteral("Verificando último cálculo do produto"));
    // The reference's record serves every group product of the family.
    const auto rows =
        SelectRows(connection_, erp::Calculo, "Codigo", link_.Reference().value_or(0));
    // Points into rows and is valid only as long as that result lives. Null stands for a family
    // without a stored calculation.
    const Row* row = rows.empty() ? nullptr : &rows[0];
    // A CAT already on the sheet wins over the stored one if it rounds to at least 1: 0.5 becomes
    // 1 and stays, 0.4 becomes 0 and is replaced. This comes before the early return, so a family
    // without a record gets 0.
    if (RoundHalfAwayFromZero(s.Read(s.eCAT), 0) < 1) s.Write(s.eCAT, row ? row->Int("CAT") : 0);
    Label30.setVisible(false);
    // Without a record only the entry ICMS and the entry date get defaults. The other inputs keep
    // what the sheet holds, and Label30 stays hidden.
    if (!row) {
        s.Write(s.eICMS_Entrada, Process().DefaultEntryIcms);
        s.eDataEntrada.setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        return;
    }
    // With both marks the label reads "NOVO CÁLCULO - CÁLCULO EM LOTE". With neither it is visible
    // but empty.
    QStringList marks;
    if (row->Text("novo_calculo") == QLatin1String("S")) marks << QStringLiteral("NOVO CÁLCULO");
    if (row->Text("calculo_lote") == QLatin1String("S")) marks << QStringLiteral("CÁLCULO EM LOTE");
    Label30.setText(marks.join(QStringLiteral(" - ")));
    Label30.setVisible(true);

    // Each pair is a sheet field and the Calculo column that fills it. The names do not always
    // correspond: vSubstituicao comes from Vlr_Financeiro, and vPIS_Saida from Pis_Saida, so check
    // both halves of a pair when changing one.
    const std::pair<Control*, const char*> inputs[] = {{&s.eNF, "Nota_Fiscal"},
                                                       {&s.ePedido, "Pedido"},
                                                       {&s.eIPI_Entrada, "IPI"},
                                                       {&s.eSubstituicao, "Substituicao"},
                                                       {&s.ePIS_Entrada, "Pis"},
                                                       {&s.eCofins_Entrada, "Cofins"},
                                                       {&s.eFrete, "Frete"},
                                                       {&s.eICMS_Entrada, "ICM_Entrada"},
                                                       {&s.eValorFabrica, "Valor_Fabrica"},
                                                       {&s.eICMS_Saida, "ICM_Saida"},
                                                       {&s.vSubstituicao, "Vlr_Financeiro"},
                                                       {&s.vPIS_Entrada, "Vlr_PIS"},
                                                       {&s.vPIS_Saida, "Pis_Saida"},
                                                       {&s.vCofins_Entrada, "Vlr_Cofins"},
                                                       {&s.vCofins_Saida, "Cofins_Saida"},
                                                       {&s.vIPI_Entrada, "Vlr_IPI"},
                                                       {&s.vFrete, "Vlr_Frete"},
                                                       {&s.vICMS_Entrada, "Vlr_ICME"},
                                                       {&s.vICMS_Saida, "Vlr_ICMS"},
                                                       {&s.vIPI_Saida, "Vlr_IPI_Saida"}};
    for (const auto& [field, column] : inputs)
        s.Write(*field, row->Double(QString::fromLatin1(column)));
    // The purchase date of that calculation, as the sheet's entry date.
    if (!row->IsNull(QStringLiteral("Dt_Entrada")))
        s.eDataEntrada.setText(row->Timestamp(QStringLiteral("Dt_Entrada"))
                                   .date()
                                   .toString(QStringLiteral("dd/MM/yyyy")));

    // A stored branch cost of 0 means there is none to restore: a product cost of 80 stays 80,
    // while a stored 95 replaces it. eFilial is written afterwards so that it shows whichever
    // value won.
    const double branch = row->Double(QStringLiteral("Vlr_Filial"));
    if (branch != 0) sheet_.product.branchCost = branch;
    s.Write(s.eFilial, sheet_.product.branchCost);
    // Not read from the record but worked out from the sheet: the first calculated price times the
    // expense percentage. A price of 200 with 5 percent gives 200 * 5 / 100 = 10, and a percentage
    // of zero or less gives 0.
    s.Write(s.vDespesas,
            s.Read(s.eDespesas) > 0 ? s.Read(*s.calculated[0]) * s.Read(s.eDespesas) / 100 : 0);
}

}  // namespace quiravo
