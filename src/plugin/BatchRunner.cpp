// "Automático": the batch list window, then every item of the list written and priced
// through the window's own handlers (calculation mode) or by the direct writers
// (price-definition mode), the list file and the result window.
#include "plugin/BatchRunner.h"

#include "batch/BatchJournal.h"
#include "batch/BatchRun.h"
#include "batch/ListFile.h"
#include "batch/TFrmLote.h"
#include "core/Decimal.h"
#include "core/HostEnvironment.h"
#include "core/Prompts.h"
#include "data/ActionReads.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/ReadAhead.h"
#include "data/Statement.h"
#include "plugin/BatchListView.h"
#include "plugin/CalculationRecords.h"
#include "plugin/ProductFlags.h"
#include "plugin/PromotionPanel.h"
#include "plugin/SalesFooter.h"
#include "pricing/Sheet.h"
#include "publish/DirectWriters.h"

namespace quiravo {
namespace {

const QString kConfirmationCaption = QStringLiteral("Confirmação");

// The end of a run, on every way out: no batch state outlives it.
class BatchEnd {
  public:
    BatchEnd(const BatchRunnerContext& context, BatchRunner& runner)
        : context_(context), runner_(runner) {}
    ~BatchEnd() {
        ProcessState& process = Process();
        process.BatchActive = false;
        process.BatchCalculation = false;
        process.BatchFileName.clear();
        context_.pricesDefinedByBatch = false;
        runner_.BatchRunning = false;
        try {
            context_.eProgressBar.setVisible(false);
            context_.Label8.setText(QString());
            if (stepsOpen) context_.prompts.EndSteps();
            if (itemsStarted) {
                // "Exibir rodapé" comes back however the items ended.
                context_.sheet.eRodape.setCheckedSilently(true);
            }
            if (completed) {
                context_.btGravar.setEnabled(false);
                context_.sheet.btCalcular.setEnabled(false);
            }
            context_.sheet.form.SetFocus(&context_.eCodigo);
        } catch (...) {
            // The state above is reset; a handler failing on the way out changes nothing.
        }
    }
    BatchEnd(const BatchEnd&) = delete;
    BatchEnd& operator=(const BatchEnd&) = delete;

    bool itemsStarted = false;
    bool stepsOpen = false;  // the progress box is shown
    bool completed = false;

  private:
    const BatchRunnerContext& context_;
    BatchRunner& runner_;
};

}  // namespace

BatchRunner::BatchRunner(BatchRunnerContext context) : context_(std::move(context)) {}

void BatchRunner::SetProgress(int position) {
    ProgressPosition = position;
    context_.eProgressBar.setText(QStringLiteral("%1/%2").arg(position).arg(ProgressMaximum));
}

void BatchRunner::UpdateProductOrigin(int code, int origin) {
    if (code < 1000000 || code > 4999999) return;
    Statement(context_.connection,
              QStringLiteral(
                  "Update produtos set origem_produto = :origem where codigo_referencia = :codigo"))
        .Bind("origem", origin)
        .Bind("codigo", code)
        .Execute();
}

QString BatchRunner::BatchPermissionRefusal(int code) {
    if (!Process().CanCalc50000 && code >= 5000000 && code <= 5999999)
        return QStringLiteral("Usuário não tem permissão para calcular essa tabela");
    const Rows rows = Statement(context_.connection, BatchFlag2Sql()).Bind("codigo", code).Select();
    if (rows.empty()) return QStringLiteral("Código não encontrado");
    // The same lock the load applies to the price fields.
    const QString promotion = QString::number(rows[0].value(0).toInt());
    if (context_.restrictedPromotions && !context_.canCalcPromotions)
        for (const QString& number : *context_.restrictedPromotions)
            if (number.compare(promotion, Qt::CaseInsensitive) == 0)
                return QStringLiteral(
                           "Usuário não tem permissão para calcular produtos da promoção ") +
                       promotion;
    return QString();
}

void BatchRunner::Button5Click() {
    if (BatchRunning || !CreateBatchListView) return;
    ProcessState& process = Process();
    process.BatchActive = true;
    context_.pricesDefinedByBatch = false;
    std::unique_ptr<BatchListView> view;
    {
        // Until the run takes over: a failure here still ends the batch state.
        BatchEnd early(context_, *this);
        view = CreateBatchListView();
        TFrmLote& lote = view->Lote();
        lote.BatchStoreName = BatchStoreNameFor(context_.eLojas.text());
        lote.btCalcular.setEnabled(false);
        process.ListHasPrices = false;
        process.RunRequested = false;
        view->ShowModal();
    }
    // The run sets the batch state again for its own steps.
    RunBatchList(view->Lote());
}

BatchRunResult BatchRunner::RunBatchList(TFrmLote& lote) {
    ProcessState& process = Process();
    process.BatchActive = true;
    context_.pricesDefinedByBatch = false;
    BatchRunResult result;
    BatchEnd end(context_, *this);

    // The run works on its own copy of the list, every item whatever the grid's filter.
    BatchList working(lote.csDados);
    working.SetFilter(ListFilter::All);
    const BatchOptions options = ReadBatchOptions(lote);
    process.BatchFileName = process.LastSpreadsheetFile;
    const int count = working.Count();
    result.items.assign(count, ItemResult{});

    if (working.Empty() || !process.RunRequested) return result;
    if (!context_.prompts.Confirm(kConfirmationCaption,
                                  BatchConfirmationText(count, options.noCalculation),
                                  MessageIcon::Information, false))
        return result;
    if (working.String(0, Empresa) != lote.BatchStoreName) {
        context_.prompts.Message(QStringLiteral("Cálculo não realizado."), MessageIcon::None);
        return result;
    }

    // A run of this same list that ended half way is taken up where it ended: what it
    // finished is not written again (a second save would store the new prices as the
    // previous ones). A trial run reads the journal and never writes it.
    BatchJournal journal(
        BatchJournal::PathFor(context_.environment.ListFilePath()),
        BatchJournal::Fingerprint(working.Items(), lote.BatchStoreName, options.noCalculation),
        working.Items(), !context_.connection.InTrial());

    context_.sheet.eRodape.setCheckedSilently(false);
    process.BatchCalculation = true;
    ProgressMaximum = count;
    SetProgress(0);
    context_.eProgressBar.setVisible(true);
    BatchRunning = true;
    end.itemsStarted = true;
    result.started = true;
    context_.prompts.BeginSteps(QStringLiteral("Cálculo em lote"), count);
    end.stepsOpen = true;
    // The items' writes are prepared once for the run, and what they read is read ahead.
    const ActionReads action(context_.connection);
    ReadAhead ahead(context_.connection);

    for (int row = 0; row < count; ++row) {
        const int code = static_cast<int>(working.Number(row, Codigo));
        if (context_.prompts.Step(
                row + 1,
                QStringLiteral("Registro %1/%2 - código %3").arg(row + 1).arg(count).arg(code))) {
            result.stopped = true;
            result.endedAt = row;
            break;
        }
        // What the next items read is read for all of them at once.
        if (row % ReadAhead::kBlockCodes == 0 && process.ListHasPrices) {
            QList<int> codes, references;
            for (int r = row; r < std::min(count, row + ReadAhead::kBlockCodes); ++r) {
                codes << static_cast<int>(working.Number(r, Codigo));
                references << static_cast<int>(working.Number(r, CodRef));
            }
            ReadBatchItemsAhead(ahead, codes, references, !options.noCalculation);
        }
        if (const auto taken = journal.Finished().find(row); taken != journal.Finished().end()) {
            const JournalEntry& entry = taken->second;
            working.Set(row, Calculado, entry.calculado);
            working.Set(row, Lucro, entry.lucro);
            working.Set(row, CustoSaida, entry.custoSaida);
            result.items[row] = ItemResult{static_cast<ItemOutcome>(entry.outcome), entry.reason};
            continue;
        }
        const ListItem before = working.Item(row);
        try {
            result.items[row] = RunBatchItem(working, row, options);
        } catch (const std::exception& error) {
            // The item the error ended the run on counts as not reached: what its steps
            // wrote before the error stays written, as each write commits on its own.
            for (int field = 0; field < kFieldCount; ++field)
                working.Set(row, field, before[field]);
            result.failed = true;
            result.endedAt = row;
            result.error = ExceptionMessage(error);
            result.items[row] = ItemResult{ItemOutcome::NotReached, result.error};
            context_.handleError(error);
            break;
        }
        // The item is done and stays so in the list; a journal that cannot take it ends the
        // run here, or a rerun would write the item again.
        try {
            journal.Record(row,
                           JournalEntry{code, static_cast<int>(result.items[row].outcome),
                                        result.items[row].reason, working.Value(row, Calculado),
                                        working.Value(row, Lucro), working.Value(row, CustoSaida)});
        } catch (const std::exception& error) {
            result.failed = true;
            result.endedAt = row;
            result.error = ExceptionMessage(error);
            context_.handleError(error);
            break;
        }
    }
    end.stepsOpen = false;
    context_.prompts.EndSteps();
    if (!result.stopped && !result.failed) journal.Remove();

    context_.eProgressBar.setVisible(false);
    context_.prompts.Beep();
    context_.Label8.setText(QString());

    const QString listFile = context_.environment.ListFilePath();
    WriteListFile(listFile, working.Items());
    end.completed = true;

    const QString summary = BatchSummaryText(working, result);
    if (!summary.isEmpty())
        context_.prompts.Message(summary, result.failed || result.stopped
                                              ? MessageIcon::Warning
                                              : MessageIcon::Information);

    if (CreateBatchListView) {
        const std::unique_ptr<BatchListView> view = CreateBatchListView();
        TFrmLote& shown = view->Lote();
        shown.OcultarColunas(process.ListHasPrices);
        process.ListHasPrices = true;
        shown.ResultNotes = BatchResultNotes(result);
        shown.OpenListFile(listFile);
        shown.btCalcular.setEnabled(false);
        view->ShowModal();
    }
    return result;
}

ItemResult BatchRunner::RunBatchItem(BatchList& working, int row, const BatchOptions& options) {
    ProcessState& process = Process();
    const int count = working.Count();
    const int position = row + 1;
    const int code = static_cast<int>(working.Number(row, Codigo));
    const int reference = static_cast<int>(working.Number(row, CodRef));
    auto number = [&](int field) { return static_cast<long double>(working.Number(row, field)); };

    SetProgress(position);
    const bool calculationRule = IsCalculationRule(working, row);
    bool done = false;
    // A flag the database cannot hold refuses the item before anything of it is written,
    // instead of ending the whole run on the database's conversion error.
    if (const QString problem = FlagsProblem(working, row); !problem.isEmpty()) {
        working.Set(row, Calculado, kCalculatedNo);
        return ItemResult{ItemOutcome::Refused, problem};
    }

    if (FlagsGiven(working, row)) {
        context_.flags.WriteBatchFlags(code, ItemFlags(working, row), AbcOf(working, row));
        done = true;
    }
    if (PurchaseFlagsGiven(working, row)) {
        context_.footer.WritePurchaseFlags(code, working.String(row, Compras1),
                                           working.String(row, Compras2),
                                           working.String(row, Compras3), RemarkOf(working, row));
        done = true;
    }
    if (const std::optional<int> origin = OriginToUpdate(working, row))
        UpdateProductOrigin(code, *origin);
    const QString table = working.String(row, Tabela);
    if (table == QLatin1String("N")) context_.promotions.DeletePromotionRow(code);
    if (NoNewPrices(working, row) && table == QLatin1String("S"))
        context_.promotions.MarkBatchRow(code, reference);
    const QString quantityText = working.String(row, Quantidade);
    if (const int quantity = QuantityOf(quantityText); quantity > 0)
        WriteAllQuantities(context_.connection, code, quantity);

    auto finish = [&](bool itemDone, ItemOutcome notDone = ItemOutcome::NotDone,
                      const QString& reason = {}) {
        working.Set(row, Calculado, itemDone ? kCalculatedYes : kCalculatedNo);
        return itemDone ? ItemResult{ItemOutcome::Done, {}} : ItemResult{notDone, reason};
    };

    if (!process.ListHasPrices) return finish(done);

    // An item the import refused (a price below its minimum) or an earlier run left at
    // "NÃO" gets no prices in either mode; it keeps its mark, and the result says why.
    if (working.String(row, Calculado) == kCalculatedNo) {
        context_.pricesDefinedByBatch = false;
        return ItemResult{ItemOutcome::Refused, MarkedNotDoneReason(working, row)};
    }

    if (!options.noCalculation) {
        // Calculation mode: the window loads, calculates and saves as for a user.
        context_.Label8.setText(CalculatingText(code, position, count));
        const long double new1 = number(NovoPreco1);
        if (!(new1 > 0)) return finish(false);
        if (const QString refusal = BatchPermissionRefusal(code); !refusal.isEmpty())
            return finish(false, ItemOutcome::Refused, refusal);

        PricingSheet& s = context_.sheet;
        context_.eCodigo.setText(QString::number(code));
        for (Control* field : {&context_.eCodigo, &s.eData, &s.eDataEntrada, &s.eNF, &s.ePedido})
            context_.sheet.form.SetFocus(field);
        if (!context_.promotions.GroupWritesArmed)
            return finish(false, ItemOutcome::Refused, QStringLiteral("Código não encontrado"));
        if (!quantityText.isEmpty())
            for (const QString& name : QuantityFieldsOf(code))
                context_.sheet.form.Get(name).setText(quantityText);

        context_.sheet.form.SetFocus(s.calculated[0]);
        s.Write(*s.calculated[0], new1);
        // Prices 2 to 4: the new price, or the current one where none is given.
        for (int i = 1; i <= 3; ++i) {
            context_.sheet.form.SetFocus(s.calculated[i]);
            if (calculationRule) continue;
            const long double given = number(NovoPreco1 + i);
            // A manually inserted item carries no current prices: the product's own, as
            // loaded, stand for them (never a 0 that would publish a zero price).
            const long double current = working.Value(row, Preco1 + i).isNull()
                                            ? s.Read(*s.current[i])
                                            : number(Preco1 + i);
            if (given > 0)
                s.Write(*s.calculated[i], given);
            else if (given == 0)
                s.Write(*s.calculated[i], current);
            if (i >= 2 && options.keepHigherP3P4 && given > 0 && given < current)
                s.Write(*s.calculated[i], current);
        }
        context_.sheet.form.SetFocus(s.calculated[4]);
        if (!calculationRule) {
            const long double given = number(NovoPreco5);
            if (given > 0)
                s.Write(*s.calculated[4], given);
            else if (given == 0)
                s.Write(*s.calculated[4], s.Read(*s.calculated[3]));
        }
        context_.sheet.form.SetFocus(s.calculated[5]);
        if (!calculationRule) {
            const long double given = number(NovoPreco6);
            if (given > 0)
                s.Write(*s.calculated[5], given);
            else if (given == 0)
                s.Write(*s.calculated[5],
                        s.Read(*s.calculated[4]) * (process.BicycleStore ? 1.1L : 1.05L));
        }
        // A calculation that stopped half way is not saved, nor is anything else of the
        // item written from it.
        if (const auto unfinished = context_.unfinishedCalculationRefusal())
            return finish(false, ItemOutcome::Refused, unfinished->reason);
        working.Set(row, Lucro, static_cast<double>(s.Read(s.eLucro)));
        working.Set(row, CustoSaida, static_cast<double>(s.Read(s.eCusto)));
        done = true;
        if (table == QLatin1String("S")) context_.promotions.MarkBatchRow(code, reference);
        if ((options.allowNegativeProfit || ToCents(s.Read(s.eLucro)) > 0) && new1 > 0) {
            if (options.savePreviousPrices && code == reference)
                context_.records.SavePreviousPrices(code);
            context_.btGravar.setEnabled(true);
            if (!context_.save())
                return finish(false, ItemOutcome::Refused, context_.lastSaveRefusal());
        } else {
            done = false;
        }
        return finish(done);
    }

    // Price-definition mode: the six prices written directly.
    context_.pricesDefinedByBatch = false;
    done = false;
    if (const QString refusal = BatchPermissionRefusal(code); !refusal.isEmpty())
        return finish(false, ItemOutcome::Refused, refusal);
    if (options.savePreviousPrices && code == reference) context_.records.SavePreviousPrices(code);
    context_.Label8.setText(DefiningText(code, position, count));
    const long double new1 = number(NovoPreco1);
    if (calculationRule && new1 > 0) {
        WritePricesFromPrice2(context_.connection, code, new1, process.BicycleStore);
        context_.pricesDefinedByBatch = done = true;
    }
    if (!calculationRule) {
        if (const auto prices = DefinedPrices(working, row)) {
            Prices6 six{};
            for (int i = 0; i < 6; ++i) six[i] = (*prices)[i];
            WriteSixPrices(context_.connection, code, six);
            context_.pricesDefinedByBatch = done = true;
        }
    }
    if (context_.pricesDefinedByBatch && table == QLatin1String("S"))
        context_.promotions.MarkBatchRow(code, reference);
    return finish(done);
}

}  // namespace quiravo
