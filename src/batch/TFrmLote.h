// The batch list window ("Calculo em Lote") without its widgets: the list, the run's
// options, manual insertion, the list tools (price increase, table removal, export,
// filters) and the list file written on every close.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "batch/BatchList.h"
#include "batch/ColumnConfig.h"
#include "core/FormModel.h"
#include "core/HostEnvironment.h"
#include "core/Prompts.h"
#include "data/Connection.h"
#include "diag/AppExceptionHandler.h"

namespace quiravo {

// The store name the batch works with, from the store box's text: "Ç" becomes "C" and
// "SERTAVOA" becomes "SERTAVO", as the spreadsheets spell them.
QString BatchStoreNameFor(const QString& storeText);

class TFrmLote {
    const HostEnvironment environment_;
    Prompts& prompts_;
    Connection& connection_;
    FormModel form_;

  public:
    // connection: the main window's, on the selected store's database.
    TFrmLote(const HostEnvironment& environment, Prompts& prompts, Connection& connection);
    ~TFrmLote();
    TFrmLote(const TFrmLote&) = delete;
    TFrmLote& operator=(const TFrmLote&) = delete;

    static inline const QString kCaption = QStringLiteral("Calculo em Lote");

    // Runs a handler of the window: an escaped error is logged and shown, the window
    // keeps working.
    template <class Handler>
    void Run(Handler&& handler) noexcept {
        Guarded(errors_, std::forward<Handler>(handler));
    }
    ErrorSink& Errors() { return errors_; }
    FormModel& Form() { return form_; }
    Prompts& UserPrompts() { return prompts_; }
    Connection& Database() { return connection_; }
    const HostEnvironment& Environment() const { return environment_; }

    // --- window-level handlers ---------------------------------------------------------
    // Reads the column configuration; the code field shows its text right-aligned.
    void FormCreate();
    // Every close, however the window closes: the list goes to the list file (its folder
    // made when missing). Throws when it cannot be written.
    void FormClose();
    // "Executar" and "Fechar": the window closes with RunRequested set or cleared.
    void btCalcularClick();
    void btFecharClick();

    // Reads "config_columns.ini" into Config.
    void LoadColumnConfig();
    // Shows the column configuration dialog filled from Config; on "Ok" reads the file
    // again and prepares the window for a list of the new configuration (ListHasPrices,
    // the columns, "Não calcular"). False when the dialog was cancelled.
    bool ConfirmColumnConfig();
    // What a confirmed configuration changes in the window (the part of ConfirmColumnConfig
    // after "Ok"), for a configuration already in Config.
    void ApplyColumnConfig();
    // "Importar Excel": the configuration, then the spreadsheet import when there is one.
    void Button1Click();
    std::function<void()> ImportSpreadsheet;
    // The open dialog (on LastSpreadsheetFile), then the chosen spreadsheet read into the
    // list. An error ends it with its message, the items read before it kept and
    // "Executar" as it was.
    void ImportChosenSpreadsheet();
    // The import of that file, as the open dialog's choice.
    void ImportSpreadsheetFile(const QString& file);

    void eNaoCalcularClick();
    // "Todos": NovoPreco2 = Preco2 increased by the spin box's percentage, for every item
    // the list shows.
    void Button1111Click();
    // "Inserir Item" and the floating code panel.
    void Button8Click();
    void eCodigoKeyPress(KeyPress& key);
    // Looks the typed code up and appends an item; false when it is not found.
    bool InsertTypedCode();
    void Button9Click();
    void DBGrid1Enter();
    // "Limpar Lista", "Deletar Item".
    void Button2Click();
    void Button6Click();
    // "Salvar": the list as a new spreadsheet.
    void Button3Click();
    void ExportListToSpreadsheet();
    // "Abrir": a list file replaces the list; a file that cannot be read leaves it as it was.
    void Button4Click();
    bool OpenListFile(const QString& path);
    // An entry of the drop-down menu of "Tirar Tabela" or "Filtrar" (their items).
    void MenuEntryClick(Control& button, const QString& entry);
    // The filter menu's entries: "Exibir todos", "Não calculado", "Lucro Negativo".
    void FilterMenuClick(const QString& entry);
    // "Tirar Tabela": removes the listed products' rows of the promotion table.
    void RemoveListFromTable(const QString& label);
    // Shows the columns a list with (or without) prices and this configuration fills.
    void OcultarColunas(bool listHasPrices);

    // A value typed into a grid cell; a value of the wrong type is refused with a message
    // and the item keeps its value. False when refused.
    bool EditCell(int row, int field, const QString& text);
    // The spin box's value (0 when its text is not a whole number).
    int SpinValue() const;
    void UpdateCount();

    // --- state ---------------------------------------------------------------------------
    BatchList csDados;
    ColumnConfig Config;
    // The store the run hands over, stamped on manually inserted items.
    QString BatchStoreName;
    // Which fields are shown; the grid's columns, the export and OcultarColunas use it.
    std::array<bool, kFieldCount> FieldVisible;
    void SetFieldVisible(int field, bool visible);

    // A grid column: its field, title and whether it can be edited in place. The caption
    // control of each column carries its title and visibility.
    struct GridColumn {
        int field;
        Control* column;
        bool readOnly;
    };
    std::vector<GridColumn> GridColumns;
    // The result window's remark per item, after the grid's columns as "Resultado": why
    // the run refused an item, or that it did not reach it. Empty for a list window; set
    // before the list is loaded.
    std::vector<QString> ResultNotes;
    static inline const QString kResultTitle = QStringLiteral("Resultado");

    static inline const QStringList kTableMenu = {
        QStringLiteral("TODAS"),  QStringLiteral("50.000"), QStringLiteral("60.000"),
        QStringLiteral("70.000"), QStringLiteral("80.000"), QStringLiteral("90.000")};
    static inline const QStringList kFilterMenu = {QStringLiteral("Exibir todos"),
                                                   QStringLiteral("Não calculado"),
                                                   QStringLiteral("Lucro Negativo")};

    Control& Button1;
    Control& btnPromo;
    Control& eNaoCalcular;
    Control& eLucroNegativo;
    Control& eSalvarPrecos;
    Control& eMaiorValor;
    Control& eValorMinimo;
    Control& DBGrid1;
    Control& Label1;  // "Aumentar"
    Control& eValor;
    Control& Label2;  // "%"
    Control& Button1111;
    Control& eQtd;
    Control& Button8;
    Control& Button2;
    Control& Button6;
    Control& Button3;
    Control& Button4;
    Control& btFiltro;
    Control& btCalcular;
    Control& btFechar;
    // The floating code panel.
    Control& Panel1;
    Control& Label3;  // "Código "
    Control& eCodigo;
    Control& Label4;  // "Digite o código e tecle ENTER   "
    Control& Button9;
    // The import's progress, shown while it runs: the row being read and the sheet's
    // last row (for a progress bar), its text, and a button that stops it between rows.
    // After the import the text says what it did.
    Control& lblImportacao;
    Control& btCancelarImportacao;
    int ImportRow = 0;
    int ImportLastRow = 0;
    bool ImportCancelRequested = false;
    bool Importing = false;

  private:
    AppExceptionHandler errors_;
};

}  // namespace quiravo
