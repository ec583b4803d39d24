#include "plugin/TFormPrincipal.h"

#include <utility>

#include "batch/TFrmLote.h"
#include "data/Permissions.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "diag/ErrorLog.h"
#include "plugin/BatchListView.h"
#include "plugin/HostNotify.h"

namespace quiravo {

TFormPrincipal::TFormPrincipal(const HostEnvironment& environment, Prompts& prompts)
    : environment_(environment),
      prompts_(prompts),
      FCaption(form_.Add(QStringLiteral("FCaption"), ControlKind::Label)),
      Panel1(form_.Add(QStringLiteral("Panel1"), ControlKind::Panel)),
      eLojas(form_.Add(QStringLiteral("eLojas"), ControlKind::Combo)),
      eCodigo(form_.Add(QStringLiteral("eCodigo"), ControlKind::Edit)),
      lblProduto(form_.Add(QStringLiteral("lblProduto"), ControlKind::Label)),
      lblCodigo(form_.Add(QStringLiteral("lblCodigo"), ControlKind::Label)),
      lblItens(form_.Add(QStringLiteral("lblItens"), ControlKind::Label)),
      Grupo(form_.Add(QStringLiteral("Grupo"), ControlKind::Group)),
      lblGravado(form_.Add(QStringLiteral("lblGravado"), ControlKind::Label)),
      Label1(form_.Add(QStringLiteral("Label1"), ControlKind::Label)),
      Label8(form_.Add(QStringLiteral("Label8"), ControlKind::Label)),
      eProgressBar(form_.Add(QStringLiteral("eProgressBar"), ControlKind::Label)),
      btGravar(form_.Add(QStringLiteral("btGravar"), ControlKind::Button)),
      btRepetir(form_.Add(QStringLiteral("btRepetir"), ControlKind::Button)),
      Button5(form_.Add(QStringLiteral("Button5"), ControlKind::Button)),
      ePrecoMinimo(form_.Add(QStringLiteral("ePrecoMinimo"), ControlKind::Check)),
      Label15(form_.Add(QStringLiteral("Label15"), ControlKind::Label)),
      Label61(form_.Add(QStringLiteral("Label61"), ControlKind::Label)),
      eAutomatico(form_.Add(QStringLiteral("eAutomatico"), ControlKind::Combo)),
      lblPrevia(form_.Add(QStringLiteral("lblPrevia"), ControlKind::Label)),
      Sheet(form_),
      Product(Sheet.product),
      Engine(Sheet, prompts_),
      Ladder(Sheet),
      Writers(RowWriterContext{connection_, Sheet, Product, prompts_, ePrecoMinimo, lblCodigo,
                               userName_}),
      Records(Sheet, connection_, Link),
      TargetMargin(Sheet, prompts_, Label8),
      Flags(Sheet, connection_, prompts_, Link,
            ProductFlagControls{eLojas, lblCodigo, eAutomatico, ePrecoMinimo},
            [this](bool automatic) {
                if (!automatic) {
                    // Out of the automatic promotions: the group rows leave the promotion table.
                    Promotions.GroupWritesArmed = true;
                    Promotions.ClearGroupPanel();
                } else {
                    Promotions.EnableGroupPanel();
                }
            }),
      Promotions(Sheet, connection_, prompts_, Link,
                 PromotionPanelControls{eCodigo, Label8, Label15}),
      Footer(Sheet, connection_, prompts_, Link, Promotions, SalesFooterControls{Grupo, Label15}),
      OutOfStatePrices(Sheet, connection_, prompts_, Link, Promotions),
      Batch(BatchRunnerContext{
          Sheet,
          connection_,
          prompts_,
          environment_,
          Flags,
          Footer,
          Promotions,
          Records,
          eCodigo,
          eLojas,
          btGravar,
          Label8,
          eProgressBar,
          PricesDefinedByBatch,
          CanCalcPromotions,
          RestrictedPromotions,
          [this] { return SaveCalculation(); },
          [this] { return LastSaveRefusal; },
          [this] { return UnfinishedCalculationRefusal(); },
          [this](const std::exception& error) { errors_.HandleAppException(error); }}),
      errors_(environment_, prompts_,
              ErrorContext{
                  [this] { return form_.FocusedName(); },
                  [this] { return caption_; },
                  [this] {
                      connection_.Disconnect();
                      connection_.Connect();
                  },
              }) {
    Link.showStatus = [this](const QString& text) { ShowStatus(text); };
    Link.hideStatus = [this] { HideStatus(); };
    Link.letPendingEventsRun = [this] { LetPendingEventsRun(); };
    Link.code = [this] { return Code(); };
    Link.reference = [this] { return ReferenceCode(); };
    Panel1.setVisible(false);
    eProgressBar.setVisible(false);
    // A connect that waits on its server shows which one and lets the window paint; Esc
    // or closing the window ends the wait.
    connection_.whileConnecting = [this] {
        const ScopedFlag waiting(connecting_);
        const QString text = ConnectingText(connection_.DatabaseName());
        ShowStatus(text);
        if (std::exchange(stopRequested_, false))
            throw StepStopped(QStringLiteral("Conexão interrompida: ") + text);
    };
    eLojas.setItems(StoreNames());
    eLojas.onClick = [this] { eLojasClick(); };
    btGravar.setText(QStringLiteral("Gravar (F5)"));
    btGravar.onClick = [this] { btGravarClick(); };
    btRepetir.setText(QStringLiteral("Repetir (F6)"));
    btRepetir.setHint(QStringLiteral("Repetir cálculo"));
    Button5.setText(QStringLiteral("Automático"));
    Button5.onClick = [this] { Batch.Button5Click(); };
    ePrecoMinimo.setText(QStringLiteral("Preço Mínimo"));
    ePrecoMinimo.setCheckedSilently(true);

    Sheet.actions.bicycleStore = [] { return Process().BicycleStore; };
    Sheet.actions.recalculate = [this] {
        Engine.RecalculateSheet();
        UpdatePreview();
    };
    Sheet.actions.deriveInstallments = [this] { Ladder.DeriveInstallments(); };
    Sheet.actions.snapToStandardPrice = [this](long double value, long double floor) {
        return Ladder.SnapToStandardPrice(value, floor);
    };
    Sheet.actions.updateCounterMargins = [this] { Ladder.UpdateCounterMargins(); };
    Sheet.actions.clearSavePassDone = [this] { SavePassDone = false; };
    Sheet.actions.rejectInput = [this](const QString& text) {
        prompts_.Message(text, MessageIcon::Warning);
    };
    // "Exibir rodapé" either way: a new product entry.
    Sheet.eRodape.onClick = [this] { form_.SetFocus(&eCodigo); };
    eCodigo.onEnter = [this] { eCodigoEnter(); };
    eCodigo.onExit = [this] { eCodigoExit(); };
    // A code too long to be one is said so, not read as no code at all.
    eCodigo.onValidate = [this] {
        const QString text = eCodigo.text().trimmed();
        bool ok = false;
        text.toInt(&ok);
        if (text.isEmpty() || ok) return true;
        prompts_.Message(
            QStringLiteral("O código %1 não existe: um código de produto tem 7 dígitos.").arg(text),
            MessageIcon::Warning);
        eCodigo.selectAll();
        return false;
    };
    eCodigo.onKeyPress = [this](KeyPress& key) { eCodigoKeyPress(key); };
    eCodigo.onEnter = [this, inner = eCodigo.onEnter] {
        TargetMargin.ForgetStatus();
        if (inner) inner();
    };
    eCodigo.setText(QStringLiteral("0"));
    lblCodigo.onClick = [this] { lblCodigoClick(); };
    lblProduto.onClick = [this] { lblCodigoClick(); };
    Sheet.eData.onEnter = [this] { eDataEnter(); };
    eAutomatico.setItems({QStringLiteral("SIM"), QStringLiteral("NAO")});
    // The tab order follows the screen: store and code, the dates, the entry side top to
    // bottom (with the dollar quotes under it), the output side, the prices, the promotion
    // fields, the panels under the prices, the options and the buttons. Locked cells are
    // in the list but no Tab stops at them.
    std::vector<Control*> order = {&eLojas,
                                   &eCodigo,
                                   &Sheet.eData,
                                   &Sheet.eDataEntrada,
                                   &Sheet.eDolarEntrada,
                                   &Sheet.eDolarEntradaCalculado,
                                   &Sheet.eNF,
                                   &Sheet.ePedido};
    for (Control* field : {&Sheet.eIPI_Entrada,
                           &Sheet.vIPI_Entrada,
                           &Sheet.eSubstituicao,
                           &Sheet.vSubstituicao,
                           &Sheet.ePIS_Entrada,
                           &Sheet.vPIS_Entrada,
                           &Sheet.eCofins_Entrada,
                           &Sheet.vCofins_Entrada,
                           &Sheet.eFrete,
                           &Sheet.vFrete,
                           &Sheet.eICMS_Entrada,
                           &Sheet.vICMS_Entrada,
                           &Sheet.eValorFabrica,
                           &Sheet.eDolarNegociado,
                           &Sheet.eDtDolarNegociado,
                           &Sheet.eDolarCalculado,
                           &Sheet.eDtDolarCalculado,
                           &Sheet.eDolarPago,
                           &Sheet.eDtDolarPago,
                           &Sheet.eDolarRecalculado,
                           &Sheet.eDtDolarRecalculado,
                           &Sheet.eFilial,
                           &Sheet.eCAT,
                           &Sheet.eIPI_Saida,
                           &Sheet.vIPI_Saida,
                           &Sheet.eICMS_Saida,
                           &Sheet.vICMS_Saida,
                           &Sheet.ePIS_Saida,
                           &Sheet.vPIS_Saida,
                           &Sheet.eCofins_Saida,
                           &Sheet.vCofins_Saida,
                           &Sheet.eIRPJ,
                           &Sheet.vIRPJ,
                           &Sheet.eCSLL,
                           &Sheet.vCSLL,
                           &Sheet.eDespesas,
                           &Sheet.vDespesas,
                           &Sheet.ePREVIDENCIA,
                           &Sheet.vPrevidencia,
                           &Sheet.eCartaoCredito,
                           &Sheet.vCartaoCredito,
                           &Sheet.eCusto,
                           &Sheet.eLucro})
        order.push_back(field);
    for (const std::vector<Control*>* column :
         {&Sheet.calculated, &Sheet.current, &Sheet.headStore, &Sheet.outOfState})
        for (Control* price : *column) order.push_back(price);
    for (Control* field :
         {&Sheet.eDifBalcao1, &Sheet.eDifBalcao2, &Sheet.eQuantMaxima, &Sheet.ePromoNumerica,
          &Sheet.ePromoComissao, &eAutomatico, &Flags.btFlags})
        order.push_back(field);
    for (const PromotionPanel::Group& group : Promotions.Groups()) {
        order.push_back(group.box);
        for (Control* value : group.displays) order.push_back(value);
        for (Control* quantity : group.quantities) order.push_back(quantity);
    }
    for (Control* button : Footer.HistoryButtons) order.push_back(button);
    for (Control* option :
         {&Sheet.chCalculado, &Sheet.chPrecoPadrao, &ePrecoMinimo, &Sheet.chFora, &Sheet.eRodape,
          &Sheet.btCalcular, &Footer.Button7, &btGravar, &btRepetir, &Button5})
        order.push_back(option);
    form_.SetTabOrder(order);
}

TFormPrincipal::~TFormPrincipal() = default;

void TFormPrincipal::FormCreate() {
    lblProduto.setText(QString());
    lblItens.setText(QString());
    lblCodigo.setText(QString());
    eCodigo.setAlignRight(true);  // the code is typed like a number
    Promotions.ClearGroupPanel();
}

void TFormPrincipal::Start(const QString& caption, std::int32_t libraryId,
                           const QString& databasePath, const QString& userName,
                           const QString& password) {
    ProcessState& process = Process();
    process.LibraryId = libraryId;
    NotifyHostLibOpen(libraryId);

    caption_ = caption;
    FCaption.setText(caption);
    userName_ = userName;

    // "dbconfig.ini" is read again at the activation; read here, its connect limit holds
    // for the first connect too, and a failure names the store of the host's path.
    ReadStoreConfig();
    connection_.Disconnect();
    connection_.SetDatabaseName(databasePath);
    Footer.CloseReaders();  // they carry the credentials they were opened with
    connection_.SetCredentials(userName, password);
    connection_.SetConnectTimeoutSeconds(process.ConnectTimeoutSeconds);
    connection_.Connect();
    process.MainDatabasePath = databasePath;

    Footer.ClearFooter();
    process.BatchActive = false;
    process.BatchCalculation = false;

    Records.Label57.setText(QString());
    Label1.setText(QString());
    Label8.setText(QString());
    Records.LabelLucroVeldra.setText(QString());

    // VELDRA is shown, but the connection stays on the host's path until a store is
    // picked.
    eLojas.setItemIndex(0);
    form_.SetFocus(&eLojas);
    process.CurrentStoreName = eLojas.text();

    form_.SetFocus(&eCodigo);
    Footer.panCompras.moveTo(7, 2);
}

void TFormPrincipal::FormActivate() {
    ReadStoreConfig();
    ReadSupportValues();
    CheckCleanUpIndex();
    btGravar.setVisible(CanSave);
    btRepetir.setVisible(CanSave);
    Button5.setVisible(CanSave);
    ePrecoMinimo.setCheckedSilently(true);
    PricesDefinedByBatch = false;
}

void TFormPrincipal::FormKeyDown(Key key, bool caretAtStart) {
    if (pendingEvents_ > 0) {
        // A step is under way: Esc ends a connect's wait, no other key is taken.
        if (key == Key::Escape && connecting_)
            stopRequested_ = true;
        else
            prompts_.Beep();
        return;
    }
    switch (key) {
        case Key::Escape:
            form_.SetFocus(&eCodigo);
            break;
        case Key::F5:
            Process().BatchCalculation = false;
            // The save reads the field being typed in: a value it cannot take stops it.
            if (CanSave && Sheet.changed && btGravar.visible() && form_.ValidateFocused())
                SaveCalculation();
            break;
        case Key::F6:
            // "Repetir (F6)" has no action of its own.
            break;
        case Key::Backspace:
            // Deleting a typo must keep working: only an empty field, or a caret at its
            // start, sends Backspace on to the previous control.
            if (caretAtStart) form_.SelectNext(false);
            break;
        default:
            break;
    }
}

void TFormPrincipal::FormClose() {
    Footer.CloseReaders();
    connection_.DisconnectAll();
}

void TFormPrincipal::ShowStatus(const QString& text) {
    Panel1.moveTo(0, Panel1.top());
    Panel1.setText(text);
    Panel1.setVisible(true);
    LetPendingEventsRun();
}

void TFormPrincipal::LetPendingEventsRun() {
    {
        const Depth depth(pendingEvents_);
        prompts_.ProcessPendingEvents();
    }
    // Esc or a close that came meanwhile ends a connect's wait, and nothing else.
    if (prompts_.TakeStopRequest() && connecting_) stopRequested_ = true;
}

bool TFormPrincipal::RefuseInputDuringStep() {
    if (pendingEvents_ == 0) return false;
    prompts_.Beep();
    return true;
}

void TFormPrincipal::HideStatus() {
    Panel1.setVisible(false);
}

QString TFormPrincipal::ConnectingText(const QString& databasePath) {
    const ProcessState& process = Process();
    QString what;
    for (auto it = process.StoreDatabasePath.cbegin();
         it != process.StoreDatabasePath.cend() && what.isEmpty(); ++it) {
        if (it.value() != databasePath) continue;
        if (it.key() == QLatin1String(kSupportDatabase.configKey))
            what = QStringLiteral("ao banco de suporte");
        for (const StoreInfo& store : kStores)
            if (it.key() == QLatin1String(store.configKey))
                what = QStringLiteral("à loja ") + QLatin1String(store.name);
    }
    if (what.isEmpty()) what = QStringLiteral("ao banco ") + databasePath;
    const QString server = ServerOfConnectionString(databasePath);
    return QStringLiteral("Conectando %1 %2... aguarde")
        .arg(what, server.isEmpty() ? QStringLiteral("(arquivo local)")
                                    : QStringLiteral("no servidor ") + server);
}

// The store registry, permissions, footer, promotion panel, save and batch workflows
// fill these in; until then the window opens with their empty state.
void TFormPrincipal::ReadStoreConfig() {
    ProcessState& process = Process();
    quiravo::ReadStoreConfig(environment_.HostFolder(), process);
    connection_.SetLockTimeoutSeconds(process.LockTimeoutSeconds);
    connection_.SetConnectTimeoutSeconds(process.ConnectTimeoutSeconds);
}

void TFormPrincipal::eLojasClick() {
    // A pick while a step is under way (another store still connecting) is refused: the
    // list shows again the store the window is on, or is going to.
    if (pendingEvents_ > 0) {
        const QString shown = switchingTo_.isEmpty() ? Process().CurrentStoreName : switchingTo_;
        eLojas.setItemIndex(eLojas.items().indexOf(shown));
        prompts_.Beep();
        return;
    }
    lblGravado.setText(QString());
    const QString picked = eLojas.text();
    // A failed switch leaves CurrentStoreName and the list on the previous store, so that
    // picking the failed store again retries; a window that lost its attachment connects
    // again when its own store is picked.
    if (picked != Process().CurrentStoreName || !connection_.Connected()) {
        SwitchStoreDatabase();
        // The product shown is the previous store's: nothing of it stays on screen.
        ClearLoadedProduct();
    }
    Process().CurrentStoreName = picked;
    form_.SetFocus(&eCodigo);
}

void TFormPrincipal::SwitchStoreDatabase() {
    const QString picked = eLojas.text();
    const StoreInfo* store = FindStore(picked);
    if (eLojas.itemIndex() < 0 || !store) return;
    const StatusScope status(*this);
    const QString previous = connection_.DatabaseName();
    const QString path = Process().DatabasePathOfStore(picked);
    switchingTo_ = picked;
    struct Done {
        QString& switching;
        ~Done() { switching.clear(); }
    } done{switchingTo_};
    // The host's credentials stay. An attachment to the chosen store that is still open
    // (kept from an earlier visit or an earlier pick) is used as it is; otherwise a fresh one.
    connection_.SetDatabaseName(path);
    if (!connection_.Connected()) {
        connection_.Disconnect();
        try {
            connection_.Connect();
        } catch (const StepStopped&) {
            // The wait was ended: the window stays on its store and its attachment.
            connection_.SetDatabaseName(previous);
            eLojas.setItemIndex(eLojas.items().indexOf(Process().CurrentStoreName));
            throw;
        } catch (const DatabaseError& error) {
            // The store could not be reached: the window stays on its store and its
            // attachment, the list shows that store again, and nothing of the product shown
            // before the pick stays on screen (a pick always leaves an empty sheet).
            const QString current = Process().CurrentStoreName;
            connection_.SetDatabaseName(previous);
            eLojas.setItemIndex(eLojas.items().indexOf(current));
            ClearLoadedProduct();
            QString text = error.message();
            const qsizetype detail = text.indexOf(QLatin1Char('\r'));
            const QString stays =
                QStringLiteral("A loja %1 não foi aberta: a janela continua na loja %2.")
                    .arg(picked, current);
            if (detail < 0)
                text += QLatin1Char('\r') + stays;
            else
                text.insert(detail, QLatin1Char('\r') + stays);
            throw DatabaseError(text);
        }
    }
    // The window works on the store the list shows and on nothing else: when the list
    // or the connection moved while it waited, both go back to the store connected.
    if (eLojas.text() != picked || connection_.DatabaseName() != path) {
        const QString shown = eLojas.text();
        connection_.SetDatabaseName(path);
        eLojas.setItemIndex(eLojas.items().indexOf(picked));
        prompts_.Message(QStringLiteral("A loja %1 foi escolhida enquanto a janela se conectava à "
                                        "loja %2. A janela fica na loja %2; escolha %1 de novo "
                                        "para trocar.")
                             .arg(shown, picked),
                         MessageIcon::Warning);
    }
    Process().BicycleStore = store->bicycleStore;
}
void TFormPrincipal::ReadSupportValues() {
    ProcessState& process = Process();
    const QString support = process.SupportDatabasePath();
    SupportValues values;
    const StatusScope status(*this);
    try {
        // The window's own database stays the selected store's: the visit points back.
        DatabaseVisit visit(connection_, support);
        values = quiravo::ReadSupportValues(connection_, userName_);
    } catch (...) {
        // A broken attachment to the support database is not kept for the next activation.
        const QString window = connection_.DatabaseName();
        connection_.SetDatabaseName(support);
        connection_.Disconnect();
        connection_.SetDatabaseName(window);
        throw;
    }
    Sheet.standardPrices = std::move(values.standardPrices);
    process.CanCalc50000 = values.canCalc50000;
    CanSave = values.canSave;
    CanCalcPromotions = values.promotions.allowed;
    if (values.promotions.rowFound) RestrictedPromotions = values.promotions.restricted;
    CanSaveNegative = values.canSaveNegative;
}

void TFormPrincipal::CheckCleanUpIndex() {
    // Told once per database for the window's life; the save works without it, only slower.
    const QString database = connection_.DatabaseName();
    if (!connection_.Connected() || cleanUpIndexChecked_.contains(database)) return;
    cleanUpIndexChecked_.insert(database);
    if (HasCleanUpIndex(connection_)) return;
    ErrorRecord record;
    record.message =
        QStringLiteral(
            "O banco de dados %1 não tem o índice de Tabela.promocao: cada gravação lê a "
            "tabela de promoções inteira para retirar as tabelas 90000. Peça ao "
            "administrador que aplique db/tabela_promocao_index.sql.")
            .arg(database);
    record.className = QStringLiteral("Aviso");
    record.focusedControl = form_.FocusedName();
    record.windowCaption = caption_;
    record.when = QDateTime::currentDateTime();
    WriteErrorLog(environment_.HostFolder(), record);
}

void TFormPrincipal::ApplyPromotionLock() {
    const QString promotion = Sheet.ePromoNumerica.text();
    bool restricted = false;
    if (RestrictedPromotions)
        for (const QString& number : *RestrictedPromotions)
            restricted = restricted || number.compare(promotion, Qt::CaseInsensitive) == 0;
    const bool enabled = !restricted || CanCalcPromotions;
    for (Control* field : Sheet.calculated) field->setEnabled(enabled);
    Sheet.ePromoNumerica.setEnabled(enabled);
    Sheet.ePromoComissao.setEnabled(enabled);
}

}  // namespace quiravo
