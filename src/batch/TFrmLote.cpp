/*
 * Drives the window in which a list of products is gathered, edited in a grid and handed on for
 * processing. Rows enter csDados from a spreadsheet import, a list file or a typed product code,
 * and most handlers read or change that one shared list. The column settings are read from a file,
 * confirmed in a modal dialog and then decide which grid columns show. "Executar" and "Fechar"
 * only record the choice in the state behind Process() and ask the form to close; FormClose writes
 * the list to its file. The enabled state of "Executar" is set by hand in the single handlers, so
 * a new way to change the list has to consider it too.
 */
#include "batch/TFrmLote.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "batch/ListExport.h"
#include "batch/ListFile.h"
#include "batch/SpreadsheetImport.h"
#include "batch/TFormConfig.h"
#include "core/AppError.h"
#include "data/ProcessState.h"
#include "data/Statement.h"

namespace quiravo {
namespace {

// One grid column before its control exists: the constructor turns each entry into a label control
// named "col" plus the field's name, and into an entry of GridColumns. field is the number that
// also indexes FieldVisible.
struct ColumnSpec {
    int field;
    const char* title;  // empty: the field's label
    bool readOnly;
};
// The grid's columns in their order.
const ColumnSpec kGrid[] = {
    {Codigo, "", true},
    {CodRef, "Cod Ref", false},
    {Produto, "", true},
    {Empresa, "", false},
    {Perc, "", true},
    {CustoSaida, "Custo", true},
    {Lucro, "", true},
    {Origem, "", false},
    {Flag1, "Flag 1", false},
    {Flag2, "Flag 2", false},
    {Flag3, "Flag 3", false},
    {Flag4, "Flag 4", false},
    {Flag5, "Flag 5", false},
    {Flag6, "Flag 6", false},
    {ABC, "", false},
    {Calculado, "", true},
    {Tabela, "", false},
    {Preco1, "", false},
    {Preco2, "", false},
    {Preco3, "", false},
    {Preco4, "", false},
    {Preco5, "", false},
    {Preco6, "", false},
    {NovoPreco1, "", false},
    {NovoPreco2, "", false},
    {NovoPreco3, "", false},
    {NovoPreco4, "", false},
    {NovoPreco5, "", false},
    {NovoPreco6, "", false},
    {Quantidade, "Qtd.", false},
    {Compras1, "Compras 1", false},
    {Compras2, "Compras 2", false},
    {Compras3, "Compras 3", false},
    {Obs, "", false},
    {PrecoMinimo, "Preço Mínimo", false},
    {PrecoMinimo2, "Preço Mínimo2", false},
};

// The extra condition on the promotion-table rows each entry of "Tirar Tabela" removes.
QString RemovalCondition(const QString& label) {
    // Rows whose CODIGO equals their own CODREF are spared here; the group entries below need no
    // such clause because they select by a range of CODIGO.
    if (label == QLatin1String("TODAS")) return QStringLiteral("AND CODIGO <> CODREF");
    // The order matters: a label's position gives its range of codes, so a new or moved entry
    // would shift the ranges of those after it.
    static const QStringList groups = {QStringLiteral("50.000"), QStringLiteral("60.000"),
                                       QStringLiteral("70.000"), QStringLiteral("80.000"),
                                       QStringLiteral("90.000")};
    const int group = static_cast<int>(groups.indexOf(label));
    // Without this stop an unknown label, at index -1, would yield the range 4000000 to 4999999
    // and delete rows of no chosen group.
    if (group < 0) throw AppError(QStringLiteral("Tabela desconhecida: %1").arg(label));
    // "70.000" is at index 2, so first is (2 + 5) * 1000000 = 7000000 and the range ends at
    // 7999999, both ends included.
    const int first = (group + 5) * 1000000;
    return QStringLiteral("AND CODIGO BETWEEN %1 AND %2").arg(first).arg(first + 999999);
}

// QChar::isDigit would also accept the decimal digits of other scripts; only 0 to 9 are wanted in
// the code field.
bool IsAsciiDigit(QChar ch) {
    return ch.unicode() >= '0' && ch.unicode() <= '9';
}

}  // namespace

// Replaces a capital "Ç" by "C" throughout, so "AÇO" gives "ACO"; a small "ç" stays. The one
// special name is compared afterwards, as a whole and with its case, so a longer name containing
// it is unchanged.
QString BatchStoreNameFor(const QString& storeText) {
    QString name = storeText;
    name.replace(QChar(0x00C7), QLatin1Char('C'));
    if (name == QLatin1String("SERTAVOA")) name = QStringLiteral("SERTAVO");
    return name;
}

// Each control member is a reference that form_.Add returns, so form_ has to be initialised before
// them, and that follows the order of declaration in the class, not the order written here. The
// callbacks capture this, which ties them to the window's lifetime.
TFrmLote::TFrmLote(const HostEnvironment& environment, Prompts& prompts, Connection& connection)
    : environment_(environment),
      prompts_(prompts),
      connection_(connection),
      Button1(form_.Add(QStringLiteral("Button1"), ControlKind::Button)),
      btnPromo(form_.Add(QStringLiteral("btnPromo"), ControlKind::Button)),
      eNaoCalcular(form_.Add(QStringLiteral("eNaoCalcular"), ControlKind::Check)),
      eLucroNegativo(form_.Add(QStringLiteral("eLucroNegativo"), ControlKind::Check)),
      eSalvarPrecos(form_.Add(QStringLiteral("eSalvarPrecos"), ControlKind::Check)),
      eMaiorValor(form_.Add(QStringLiteral("eMaiorValor"), ControlKind::Check)),
      eValorMinimo(form_.Add(QStringLiteral("eValorMinimo"), ControlKind::Check)),
      DBGrid1(form_.Add(QStringLiteral("DBGrid1"), ControlKind::Panel)),
      Label1(form_.Add(QStringLiteral("Label1"), ControlKind::Label)),
      eValor(form_.Add(QStringLiteral("eValor"), ControlKind::Edit)),
      Label2(form_.Add(QStringLiteral("Label2"), ControlKind::Label)),
      Button1111(form_.Add(QStringLiteral("Button1111"), ControlKind::Button)),
      eQtd(form_.Add(QStringLiteral("eQtd"), ControlKind::Label)),
      Button8(form_.Add(QStringLiteral("Button8"), ControlKind::Button)),
      Button2(form_.Add(QStringLiteral("Button2"), ControlKind::Button)),
      Button6(form_.Add(QStringLiteral("Button6"), ControlKind::Button)),
      Button3(form_.Add(QStringLiteral("Button3"), ControlKind::Button)),
      Button4(form_.Add(QStringLiteral("Button4"), ControlKind::Button)),
      btFiltro(form_.Add(QStringLiteral("btFiltro"), ControlKind::Button)),
      btCalcular(form_.Add(QStringLiteral("btCalcular"), ControlKind::Button)),
      btFechar(form_.Add(QStringLiteral("btFechar"), ControlKind::Button)),
      Panel1(form_.Add(QStringLiteral("Panel1"), ControlKind::Panel)),
      Label3(form_.Add(QStringLiteral("Label3"), ControlKind::Label)),
      eCodigo(form_.Add(QStringLiteral("eCodigo"), ControlKind::Edit)),
      Label4(form_.Add(QStringLiteral("Label4"), ControlKind::Label)),
      Button9(form_.Add(QStringLiteral("Button9"), ControlKind::Button)),
      lblImportacao(form_.Add(QStringLiteral("lblImportacao"), ControlKind::Label)),
      btCancelarImportacao(form_.Add(QStringLiteral("btCancelarImportacao"), ControlKind::Button)),
      errors_(environment_, prompts_,
              ErrorContext{
                  [this] { return form_.FocusedName(); },
                  [] { return kCaption; },
                  [this] {
                      // The same Connection object is closed and opened again, so references to it
                      // held elsewhere stay usable after a reconnect.
                      connection_.Disconnect();
                      connection_.Connect();
                  },
              }) {
    form_.setObjectName(QStringLiteral("TFrmLote"));
    Button1.setText(QStringLiteral("Importar Excel"));
    Button1.onClick = [this] { Button1Click(); };
    btnPromo.setText(QStringLiteral("Tirar Tabela"));
    btnPromo.setItems(kTableMenu);
    // The view drops the menu of the items; the entry picked goes to MenuEntryClick.
    eNaoCalcular.setText(QStringLiteral("Não calcular"));
    // Stays off until ApplyColumnConfig finds prices in the confirmed settings.
    eNaoCalcular.setEnabled(false);
    eNaoCalcular.onClick = [this] { eNaoCalcularClick(); };
    eLucroNegativo.setText(QStringLiteral("Permitir Lucro Negavito"));
    eLucroNegativo.setCheckedSilently(true);
    eSalvarPrecos.setText(QStringLiteral("Guardar Preço Anterior"));
    eMaiorValor.setText(QStringLiteral("Considerar o maior valor (P3 / P4)"));
    eValorMinimo.setText(QStringLiteral("Obedecer Valor Mínimo"));
    DBGrid1.onEnter = [this] { DBGrid1Enter(); };
    DBGrid1.setTabStop(true);
    Label1.setText(QStringLiteral("Aumentar"));
    eValor.setText(QStringLiteral("0"));
    eValor.setAlignRight(true);
    Label2.setText(QStringLiteral("%"));
    Button1111.setText(QStringLiteral("Todos"));
    Button1111.onClick = [this] { Button1111Click(); };
    Button8.setText(QStringLiteral("Inserir Item"));
    Button8.onClick = [this] { Button8Click(); };
    Button2.setText(QStringLiteral("Limpar Lista"));
    Button2.onClick = [this] { Button2Click(); };
    Button6.setText(QStringLiteral("Deletar Item"));
    Button6.onClick = [this] { Button6Click(); };
    Button3.setText(QStringLiteral("Salvar"));
    Button3.onClick = [this] { Button3Click(); };
    Button4.setText(QStringLiteral("Abrir"));
    Button4.onClick = [this] { Button4Click(); };
    btFiltro.setText(QStringLiteral("Filtrar"));
    btFiltro.setItems(kFilterMenu);
    btCalcular.setText(QStringLiteral("Executar"));
    btCalcular.onClick = [this] { btCalcularClick(); };
    btFechar.setText(QStringLiteral("Fechar"));
    btFechar.onClick = [this] { btFecharClick(); };
    // The code entry panel appears with Button8Click and goes with Esc in its field, Button9Click
    // or the focus entering the grid.
    Panel1.setVisible(false);
    Label3.setText(QStringLiteral("Código "));
    eCodigo.setLabel(QStringLiteral("Código "));
    eCodigo.setText(QStringLiteral("0"));
    eCodigo.onKeyPress = [this](KeyPress& key) { eCodigoKeyPress(key); };
    Label4.setText(QStringLiteral("Digite o código e tecle ENTER   "));
    Button9.setText(QStringLiteral("Fechar (esc)"));
    Button9.onClick = [this] { Button9Click(); };
    lblImportacao.setVisible(false);
    btCancelarImportacao.setText(QStringLiteral("Cancelar importação"));
    btCancelarImportacao.setVisible(false);
    // The click only raises a flag; the running import learns of it when it asks
    // WindowImportProgress::CancelRequested, so rows taken before that are not undone by this
    // click.
    btCancelarImportacao.onClick = [this] { ImportCancelRequested = true; };

    // All fields start visible, to match column controls that nothing has hidden yet; from here on
    // SetFieldVisible keeps the array and the controls in step.
    FieldVisible.fill(true);
    for (const ColumnSpec& spec : kGrid) {
        Control& column =
            form_.Add(QStringLiteral("col") + QString::fromLatin1(FieldOf(spec.field).name),
                      ControlKind::Label);
        // An empty title has the terminating zero as its first character, so the test fails and
        // the field's own label is taken. The titles are read as UTF-8 because some, like "Preço
        // Mínimo", are not ASCII.
        column.setText(*spec.title ? QString::fromUtf8(spec.title) : FieldOf(spec.field).Label());
        column.setReadOnly(spec.readOnly);
        GridColumns.push_back({spec.field, &column, spec.readOnly});
    }

    // Keyboard: the options, the grid, the bottom bar left to right.
    form_.SetTabOrder({&Button1,     &btnPromo,     &eNaoCalcular, &eLucroNegativo, &eSalvarPrecos,
                       &eMaiorValor, &eValorMinimo, &DBGrid1,      &eValor,         &Button1111,
                       &Button8,     &Button2,      &Button6,      &Button3,        &Button4,
                       &btFiltro,    &btCalcular,   &btFechar,     &eCodigo,        &Button9});

    // The lambda is connected without a receiver object, so Qt does not end the connection when
    // the window goes; the destructor has to do it.
    QObject::connect(&csDados, &BatchList::reset, [this] { UpdateCount(); });
    UpdateCount();
}

TFrmLote::~TFrmLote() {
    // A reset signalled after this point would otherwise call UpdateCount on a window already
    // being torn down. The null arguments act as wildcards: connections made from csDados by other
    // code are cut as well.
    QObject::disconnect(&csDados, nullptr, nullptr, nullptr);
}

// Only reads Config; the grid's columns do not follow these settings until ApplyColumnConfig runs.
void TFrmLote::FormCreate() {
    LoadColumnConfig();
    eCodigo.setAlignRight(true);
}

void TFrmLote::FormClose() {
    // Writes the list without looking at RunRequested, so the choice between running and closing
    // makes no difference to the file.
    WriteListFile(environment_.ListFilePath(), csDados.Items());
}

void TFrmLote::btCalcularClick() {
    // Set before the close is requested, so that whatever runs on closing already finds the
    // decision.
    Process().RunRequested = true;
    form_.RequestClose(true);
}

void TFrmLote::btFecharClick() {
    // The state outlives this handler, so a request left over from an earlier run has to be
    // cleared explicitly.
    Process().RunRequested = false;
    form_.RequestClose(false);
}

void TFrmLote::LoadColumnConfig() {
    // The qualification is needed: inside the class the plain name finds this method, which hides
    // the namespace's function, and the call would not compile with an argument.
    Config = quiravo::LoadColumnConfig(ColumnConfigPath(environment_));
}

// Reads the file, lets the user edit its values and applies them only if the dialog wrote them
// back. On cancel it returns false with Config as just read from the file and the column
// visibility untouched.
bool TFrmLote::ConfirmColumnConfig() {
    LoadColumnConfig();
    TFormConfig dialog(ColumnConfigPath(environment_), prompts_);
    dialog.Fill(Config);
    if (!dialog.Execute()) return false;
    // Config is taken from the file just written rather than from the dialog, so the window works
    // with what the next load would give.
    LoadColumnConfig();
    ApplyColumnConfig();
    return true;
}

// Brings the shared state, the option boxes and the visible columns in line with Config. It
// expects Config to be loaded already and runs each time the dialog is confirmed, so "Guardar
// Preço Anterior" loses its tick each time.
void TFrmLote::ApplyColumnConfig() {
    ProcessState& process = Process();
    process.ListHasPrices = ConfigHasPrices(Config);
    eSalvarPrecos.setCheckedSilently(false);
    OcultarColunas(process.ListHasPrices);
    eNaoCalcular.setEnabled(process.ListHasPrices);
    // Has to follow OcultarColunas, which sets Perc by the prices alone: with prices and a
    // percentage of 0 the column is shown there and hidden again here.
    SetFieldVisible(Perc, SpinValue() != 0);
}

void TFrmLote::Button1Click() {
    if (Importing) return;  // a click that reached the window while it was importing
    // A cancelled dialog also stops the import, so an import started here runs with settings the
    // user has just confirmed.
    if (!ConfirmColumnConfig()) return;
    // The member is an optional callable that takes the place of the window's own file choice;
    // when it is empty the usual file dialog is used.
    if (ImportSpreadsheet)
        ImportSpreadsheet();
    else
        ImportChosenSpreadsheet();
}

namespace {

// The window's side of a running import: the progress it shows, the cancel button, and the
// controls that must not run meanwhile.
class WindowImportProgress : public ImportProgress {
  public:
    // The object's lifetime marks the import: construction locks the window, destruction unlocks
    // it, so it must live exactly as long as the import runs. ImportRow starts at 0 so that
    // ImportSpreadsheetFile can tell a failure before the first reported row from a later one.
    explicit WindowImportProgress(TFrmLote& window) : window_(window) {
        window_.Importing = true;
        window_.ImportCancelRequested = false;
        window_.ImportRow = window_.ImportLastRow = 0;
        // Nothing else of the window runs while it imports (the window repaints and the
        // cancel button works between rows): each control is given back as it was.
        for (Control* control :
             {&window_.Button1, &window_.btnPromo, &window_.eNaoCalcular, &window_.eValorMinimo,
              &window_.DBGrid1, &window_.eValor, &window_.Button1111, &window_.Button8,
              &window_.Button2, &window_.Button6, &window_.Button3, &window_.Button4,
              &window_.btFiltro, &window_.btCalcular, &window_.btFechar, &window_.eCodigo,
              &window_.Button9}) {
            // The previous state is noted before the control is disabled. Enabling everything
            // afterwards would, for example, turn on "Executar" for an empty list or "Não
            // calcular" for settings without prices.
            held_.push_back({control, control->enabled()});
            control->setEnabled(false);
        }
        window_.lblImportacao.setVisible(true);
        window_.btCancelarImportacao.setVisible(true);
    }
    // Runs on success, cancel and error alike. lblImportacao is left visible on purpose of the
    // outcome text that ImportSpreadsheetFile puts there next.
    ~WindowImportProgress() override {
        window_.Importing = false;
        for (const auto& [control, enabled] : held_) control->setEnabled(enabled);
        window_.btCancelarImportacao.setVisible(false);
    }
    WindowImportProgress(const WindowImportProgress&) = delete;
    WindowImportProgress& operator=(const WindowImportProgress&) = delete;

    // The larger of the two numbers is shown as the total, so a row beyond the announced last one
    // still reads sensibly: row 12 with lastRow 10 gives "linha 12 de 12". ImportLastRow keeps the
    // 10.
    void RowReached(int row, int lastRow, int items) override {
        window_.ImportRow = row;
        window_.ImportLastRow = lastRow;
        window_.lblImportacao.setText(QStringLiteral("Importando: linha %1 de %2 (%3 itens)")
                                          .arg(row)
                                          .arg(std::max(row, lastRow))
                                          .arg(items));
    }
    bool CancelRequested() override { return window_.ImportCancelRequested; }

  private:
    TFrmLote& window_;
    std::vector<std::pair<Control*, bool>> held_;
};

}  // namespace

void TFrmLote::ImportChosenSpreadsheet() {
    ProcessState& process = Process();
    const QString file = prompts_.OpenFileName(
        QStringLiteral("Abrir"),
        QStringLiteral("Planilhas (*.xlsx *.xls *.ods *.csv *.txt);;Todos os arquivos (*)"),
        process.LastSpreadsheetFile);
    // An empty name means that no file was picked; the list and the remembered file stay as they
    // were.
    if (file.isEmpty()) return;
    ImportSpreadsheetFile(file);
}

// Imports one file into csDados with the current options and settles the window afterwards. An
// error is passed on to the caller, but only once the controls are usable again and the label
// tells how far the import got.
void TFrmLote::ImportSpreadsheetFile(const QString& file) {
    // Remembered before the import, so a file that fails is still the starting point of the next
    // file dialog.
    Process().LastSpreadsheetFile = file;
    ImportSettings settings;
    settings.config = Config;
    settings.storeName = BatchStoreName;
    settings.obeyMinimum = eValorMinimo.checked();
    settings.increase = SpinValue();
    settings.locale = ImportLocale();
    ImportResult result;
    // Holds the error across the end of the block below, so that the cursor and the controls are
    // restored before anyone shows a message.
    std::exception_ptr failure;
    {
        // Declared before the busy cursor and therefore destroyed after it: the cursor ends first,
        // then the controls are given back.
        WindowImportProgress progress(*this);
        BusyCursor busy(prompts_);
        try {
            result = quiravo::ImportSpreadsheet(file, settings, connection_, prompts_, csDados,
                                                &progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Needed on failure too, since rows may have been added before the error.
    UpdateCount();
    if (failure) {
        // "Executar" stays as it was; the application's error box shows the message.
        const QString items = csDados.Count() == 1
                                  ? QStringLiteral("1 item")
                                  : QStringLiteral("%1 itens").arg(csDados.Count());
        // ImportRow is still 0 when no row was ever reported, which is taken to mean that the list
        // was not changed. After a later error with one item in the list the text ends in "1 item
        // na lista."
        lblImportacao.setText(
            ImportRow == 0
                ? QStringLiteral("A planilha não foi importada: a lista ficou como estava.")
                : QStringLiteral("Importação interrompida por erro: %1 na lista.").arg(items));
        std::rethrow_exception(failure);
    }
    lblImportacao.setText(result.status);
    csDados.SetCurrent(csDados.Empty() ? -1 : 0);
    // Must come after the block above: the destructor of WindowImportProgress puts back the
    // enabled state from before the import and would overwrite this one.
    btCalcular.setEnabled(!csDados.Empty());
    UpdateCount();
}

// Only greys out the option on negative profit; its tick is kept and counts again when the
// calculation is turned back on.
void TFrmLote::eNaoCalcularClick() {
    eLucroNegativo.setEnabled(!eNaoCalcular.checked());
}

// Applies the typed percentage to the rows the filter shows and leaves the hidden ones alone. The
// new price is worked out from Preco2, not from the previous NovoPreco2, so repeated clicks do not
// add up.
void TFrmLote::Button1111Click() {
    btCalcular.setEnabled(false);
    const int percent = SpinValue();
    SetFieldVisible(Perc, percent != 0);
    for (int row : csDados.VisibleRows()) {
        const double price = csDados.Number(row, Preco2);
        csDados.Set(row, Perc, percent);
        // A price of 200 with 10 percent gives 200 + 200 * 10 * 0.01 = 220; a negative percentage
        // lowers the price, and 0 copies it.
        csDados.Set(row, NovoPreco2, price + price * percent * 0.01);
        // Cost and profit are emptied rather than set to 0, since 0 would read as a calculated
        // result.
        csDados.Set(row, CustoSaida, QVariant());
        csDados.Set(row, Lucro, QVariant());
    }
    // Asked for again because the filter may judge the changed values differently; with nothing
    // shown there is no current row (-1).
    const std::vector<int> rows = csDados.VisibleRows();
    csDados.SetCurrent(rows.empty() ? -1 : rows.front());
    UpdateCount();
}

void TFrmLote::Button8Click() {
    Panel1.setVisible(true);
    form_.SetFocus(&eCodigo);
    eCodigo.selectAll();
}

// Filters what is typed in the code field and acts on Esc and Enter. A key marked as dropped is
// not meant to reach the edit. An Enter whose code cannot be inserted leaves at once; the other
// keys go on to the two lines after the switch.
void TFrmLote::eCodigoKeyPress(KeyPress& key) {
    switch (key.key) {
        case Key::Escape:
            key.dropped = true;
            Panel1.setVisible(false);
            break;
        case Key::Enter:
            key.dropped = true;
            if (!InsertTypedCode()) return;  // the "Executar" state stays
            break;
        case Key::Backspace:
        case Key::Tab:
            break;
        // Keys without text, such as the arrows, and control characters below 0x20 pass, as do "0"
        // to "9"; a letter, or a text of several characters that starts with a printable one, is
        // dropped.
        default:
            // Only digits reach the field.
            if (!key.text.isEmpty() && key.text[0].unicode() >= 0x20 &&
                !(key.text.size() == 1 && IsAsciiDigit(key.text[0])))
                key.dropped = true;
            break;
    }
    btCalcular.setEnabled(!csDados.Empty());
    Process().ListHasPrices = true;
}

// Looks the typed code up in Produtos and appends the product to the list. An unreadable number,
// one out of range and an unknown code all leave rows empty and so share one message. The list is
// not searched for the code first, so entering it twice appends it twice.
bool TFrmLote::InsertTypedCode() {
    bool ok = false;
    const qint64 code = eCodigo.text().trimmed().toLongLong(&ok);
    Rows rows;
    // The code is parsed as 64 bits and checked against the largest 32-bit int before the cast,
    // which could otherwise turn it into another product's number: 3000000000 is parsed but never
    // looked up.
    if (ok && code > 0 && code <= 2147483647)
        rows = Statement(connection_,
                         QStringLiteral("Select Codigo, Nome, Tipo, Cor, Fabricante, Veldra2 "
                                        "from Produtos where Codigo = :Codigo"))
                   .Bind(QStringLiteral("Codigo"), static_cast<int>(code))
                   .Select();
    if (rows.empty()) {
        prompts_.Message(QStringLiteral("Código não encontrado"), MessageIcon::Error);
        form_.SetFocus(&eCodigo);
        eCodigo.selectAll();
        return false;
    }
    const Record& product = rows[0];
    auto text = [&](const char* column) {
        return product.value(QString::fromLatin1(column)).toString().trimmed();
    };
    const int row = csDados.Append();
    csDados.Set(row, Codigo, product.value(QStringLiteral("Codigo")).toInt());
    csDados.Set(row, Produto,
                text("Nome") + QLatin1Char(' ') + text("Tipo") + QLatin1Char(' ') + text("Cor"));
    const QVariant price = product.value(QStringLiteral("Veldra2"));
    csDados.Set(row, Valor, price.isNull() ? QVariant() : QVariant(price.toDouble()));
    csDados.Set(row, Perc, SpinValue());
    csDados.Set(row, Empresa, BatchStoreName);
    UpdateCount();
    // Focus and selection go back to the field, so the next code can be typed over the last one.
    form_.SetFocus(&eCodigo);
    eCodigo.selectAll();
    return true;
}

void TFrmLote::Button9Click() {
    Panel1.setVisible(false);
}

void TFrmLote::DBGrid1Enter() {
    Panel1.setVisible(false);
}

void TFrmLote::Button2Click() {
    if (!prompts_.Confirm(QStringLiteral("Confirma limpar lista ativa?"))) return;
    csDados.Clear();
    btCalcular.setEnabled(false);
}

// Removes the current row. The two refusals are kept apart: one for an empty list, the other for a
// list whose items the filter hides.
void TFrmLote::Button6Click() {
    const int row = csDados.Current();
    if (csDados.Empty())
        throw AppError(QStringLiteral("Não há item para deletar: a lista está vazia."));
    // The current row can be unset, or be one that the filter does not let through; removing it
    // then would delete an item the user does not see.
    if (row < 0 || !csDados.Passes(row))
        throw AppError(
            QStringLiteral("Não há item para deletar: nenhum item da lista é mostrado."));
    csDados.Remove(row);
    // Removing the last item empties the list, and with it goes what "Executar" would work on.
    btCalcular.setEnabled(!csDados.Empty());
}

void TFrmLote::Button3Click() {
    ExportListToSpreadsheet();
}

void TFrmLote::ExportListToSpreadsheet() {
    const QString chosen = prompts_.SaveFileName(QStringLiteral("Salvar dados em planilha"),
                                                 QStringLiteral("Planilha do Excel (*.xlsx)"));
    // Unlike the file dialogs for opening, a cancelled save is reported to the user.
    if (chosen.isEmpty()) {
        prompts_.Message(QStringLiteral("Operação de salvar cancelada."), MessageIcon::Information);
        return;
    }
    // From here on name is the file really written, which can differ from the chosen one, so the
    // messages and the final opening use it.
    const QString name = SpreadsheetFileName(chosen);
    // The suffix is taken from the chosen name and compared without regard to case, so both
    // "lista.xls" and "LISTA.XLS" bring up the notice.
    if (QFileInfo(chosen).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        prompts_.Message(
            QStringLiteral("O formato .xls antigo não é gravado: o arquivo será salvo como %1")
                .arg(QDir::toNativeSeparators(name)),
            MessageIcon::Information);
    try {
        // The export receives the same visibility array the grid columns follow, so changing a
        // column's control alone would not reach it.
        ExportList(csDados, FieldVisible, name);
    } catch (const std::exception& error) {
        prompts_.Message(QStringLiteral("Erro ao salvar o arquivo: ") + ExceptionMessage(error),
                         MessageIcon::Error);
        // Leaves before the success message and before a file that may not exist or be complete is
        // opened.
        return;
    }
    prompts_.Message(
        QStringLiteral("Arquivo salvo com sucesso em: ") + QDir::toNativeSeparators(name),
        MessageIcon::Information);
    prompts_.OpenWithDefaultApplication(name);
}

void TFrmLote::Button4Click() {
    const QString path = prompts_.OpenFileName(
        QStringLiteral("Abrir"), QStringLiteral("Lista de cálculo (*.xml);;Todos os arquivos (*)"),
        QFileInfo(environment_.ListFilePath()).absolutePath());
    if (path.isEmpty()) return;
    OpenListFile(path);
}

bool TFrmLote::OpenListFile(const QString& path) {
    // The whole file is read first: the list on screen changes only when it was a list.
    std::vector<ListItem> items;
    // Only a ListFileError becomes a message here; another exception leaves the method, still
    // before the list is touched.
    try {
        items = ReadListFile(path);
    } catch (const ListFileError& error) {
        prompts_.Message(error.message(), MessageIcon::Error);
        return false;
    }
    csDados.Replace(items);
    return true;
}

// Tells the two menus apart by the identity of the button; an entry from another control is
// ignored.
void TFrmLote::MenuEntryClick(Control& button, const QString& entry) {
    if (&button == &btnPromo)
        RemoveListFromTable(entry);
    else if (&button == &btFiltro)
        FilterMenuClick(entry);
}

// The entry is matched by its position in kFilterMenu, so the order of that menu and these
// branches belong together. An unknown entry gives -1 and keeps the filter, but the current row
// still moves to the first one shown.
void TFrmLote::FilterMenuClick(const QString& entry) {
    const int index = static_cast<int>(kFilterMenu.indexOf(entry));
    if (index == 0) {
        csDados.SetFilter(ListFilter::All);
    } else if (index == 1) {
        csDados.SetFilter(ListFilter::NotCalculated);
        prompts_.Message(FilterExpression(ListFilter::NotCalculated), MessageIcon::Information);
    } else if (index == 2) {
        csDados.SetFilter(ListFilter::NegativeProfit);
    }
    // The row that was current may be hidden by the new filter, so the first visible one takes
    // over, or none (-1).
    const std::vector<int> rows = csDados.VisibleRows();
    csDados.SetCurrent(rows.empty() ? -1 : rows.front());
}

void TFrmLote::RemoveListFromTable(const QString& label) {
    // Built before the question is asked, so an unknown label throws before the user confirms or
    // anything is deleted.
    const QString condition = RemovalCondition(label);
    const QString question = QStringLiteral("Deseja remover estes produtos da tabela ") + label +
                             QStringLiteral(" na empresa ") + Process().CurrentStoreName +
                             QLatin1Char('?');
    if (!prompts_.Confirm(QStringLiteral("Confirmação"), question)) return;
    int count = 0;
    // The blank after the parameter joins the two parts: for "50.000" the statement ends in
    // "CODREF = :Codigo AND CODIGO BETWEEN 5000000 AND 5999999".
    const QString sql = QStringLiteral("delete from TABELA where CODREF = :Codigo ") + condition;
    // Only rows that pass the filter are worked on, so the filter narrows the deletion. Each row
    // is made current first, which leaves the cursor on the row at fault if its statement fails.
    for (int row : csDados.VisibleRows()) {
        csDados.SetCurrent(row);
        try {
            Statement(connection_, sql)
                .Bind(QStringLiteral("Codigo"), csDados.Value(row, Codigo))
                .Execute();
        } catch (const std::exception& error) {
            // What was deleted before stays deleted.
            prompts_.Message(
                QStringLiteral("Ocorreu algum erro ao tenter remover os produtos da tabela ") +
                    label + QLatin1Char('\r') + ExceptionMessage(error),
                MessageIcon::Error);
            return;
        }
        // Goes up once for each list row whose statement ran without an exception; it stays 0 only
        // when the filter shows no row.
        ++count;
    }
    if (count > 0)
        prompts_.Message(
            QString::number(count) + QStringLiteral(" produtos foram removidos da tabela ") + label,
            MessageIcon::Information);
    else
        prompts_.Message(QStringLiteral("Nenhum produto para ser removido da tabela ") + label,
                         MessageIcon::Information);
}

// Sets column visibility from the settings: the price columns follow the one flag, the others show
// when their spreadsheet column letter is filled in.
void TFrmLote::OcultarColunas(bool listHasPrices) {
    for (int field :
         {Perc, CustoSaida, Lucro, Preco1, Preco2, Preco3, Preco4, Preco5, Preco6, NovoPreco1,
          NovoPreco2, NovoPreco3, NovoPreco4, NovoPreco5, NovoPreco6, PrecoMinimo})
        SetFieldVisible(field, listHasPrices);
    // A letter made of blanks alone counts as not configured.
    auto named = [](const QString& letter) { return !letter.trimmed().isEmpty(); };
    SetFieldVisible(Origem, named(Config.Origem));
    // Relies on Flag1 to Flag6 being consecutive field numbers, in the order of Config.Flag.
    for (int i = 0; i < 6; ++i) SetFieldVisible(Flag1 + i, named(Config.Flag[i]));
    SetFieldVisible(ABC, named(Config.ABC));
    const TTabela& g50 = Config.Tabelas[Group50000];
    const TTabela& g70 = Config.Tabelas[Group70000];
    SetFieldVisible(Tabela, named(g50.EntraSaiTabela) || g50.HasPrices ||
                                named(g70.EntraSaiTabela) || g70.HasPrices);
    SetFieldVisible(Quantidade, named(g50.Quantidade) || named(g70.Quantidade));
    SetFieldVisible(Compras1, named(Config.Compras1));
    SetFieldVisible(Compras2, named(Config.Compras2));
    SetFieldVisible(Compras3, named(Config.Compras3));
    SetFieldVisible(Obs, named(Config.Obs));
}

// Changes the array and the matching column control together; setting just one would let the grid
// and the export disagree. field indexes the array directly, so it must be a valid field number.
void TFrmLote::SetFieldVisible(int field, bool visible) {
    FieldVisible[field] = visible;
    for (const GridColumn& column : GridColumns)
        if (column.field == field) column.column->setVisible(visible);
}

// The list itself judges the text and supplies the message; false tells the caller that the edit
// was refused.
bool TFrmLote::EditCell(int row, int field, const QString& text) {
    QString error;
    if (!csDados.SetText(row, field, text, &error)) {
        prompts_.Message(error, MessageIcon::Error);
        return false;
    }
    UpdateCount();
    return true;
}

// Reads the percentage as a whole number: " 10 " gives 10 and "-5" gives -5, while an empty text
// or "2,5" gives 0, which the callers treat as no increase.
int TFrmLote::SpinValue() const {
    bool ok = false;
    const int value = eValor.text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TFrmLote::UpdateCount() {
    eQtd.setText(QStringLiteral("Qtd.: ") + QString::number(csDados.Count()));
}

}  // namespace quiravo
