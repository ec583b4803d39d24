/*
 * Builds the widgets of the pricing sheet and its panels, and lays them out; it fills in no prices
 * and connects no signals. Cells are created with the names of the sheet's controls or with fixed
 * names, so those names are what ties a widget to its data and must stay as they are.
 * BuildSheetView assembles the main area and fills its tabs through BuildPromotionPanel,
 * BuildSalesFooter and BuildSavePreview. BuildFooterSection and BuildSheetOptions make separate
 * pieces for a parent the caller gives. Every piece hangs from a Qt parent, which owns it.
 */
#include "ui/SheetView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/StoreRegistry.h"
#include "pricing/Sheet.h"
#include "ui/DateEdit.h"
#include "ui/NumericEdit.h"

namespace quiravo {
namespace {

// A caption keeps the width of its text: the room a large screen gives goes to the cells.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    // The buddy receives the focus when the text carries an "&" shortcut, so the cell has to exist
    // before its caption.
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // (A caption column whose maximum is its widest caption: the grid's own rule would
    // take the narrowest one.)
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Measured once, with the text and font of this moment: a longer text set later would be cut
    // off.
    label->setMaximumWidth(label->sizeHint().width());
    return label;
}

// On a large screen a cell widens up to half again its usual width, no more: a figure
// stays near its caption and the row reads across without losing the line.
// Dates and numbers under one another share that width.
template <class W>
W* Widening(W* cell) {
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With a usual width of 80 the limit is 120; a cell whose own hint is 130 keeps 130, so the
    // limit never falls below what the cell asks for.
    cell->setMaximumWidth(
        std::max(cell->sizeHint().width(), NumericEdit::UsualWidth(cell->fontMetrics()) * 3 / 2));
    return cell;
}

// Takes only the name from the control; the cell starts without the control's value.
NumericEdit* Cell(const Control& control, QWidget* parent) {
    return Widening(new NumericEdit(control.name(), parent));
}

QDateEdit* DateCell(const Control& control, QWidget* parent) {
    return Widening<QDateEdit>(new DateEdit(control.name(), parent));
}

// A titled column of caption, rate and value rows.
class Column {
  public:
    // Used in order: construct, add the rows from top to bottom, call Finish, then put box() in a
    // layout. The group box belongs to its Qt parent, so the Column itself can go out of scope
    // once the layout is built.
    Column(const QString& title, QWidget* parent) : box_(new QGroupBox(title, parent)) {
        grid_ = new QGridLayout(box_);
        grid_->setHorizontalSpacing(6);
        grid_->setVerticalSpacing(3);
        grid_->setContentsMargins(6, 6, 6, 6);
        // Makes the box's largest size follow from its cells' limits. Without it the box would go
        // on growing after its cells had stopped.
        grid_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    }
    QGroupBox* box() const { return box_; }

    // Puts the caption, the rate and, if there is one, the value in grid columns 0, 1 and 2. The
    // caption text comes from the sheet, looked up by the rate control. Qt's default tab order is
    // the order of creation, so the focus goes from rate to value and then to the next row: the
    // order of the calls matters to the keyboard too.
    void Row(const PricingSheet& sheet, const Control& rate, const Control* value = nullptr) {
        auto* edit = Cell(rate, box_);
        grid_->addWidget(Caption(sheet.Caption(rate), edit, box_), row_, 0);
        grid_->addWidget(edit, row_, 1);
        if (value) grid_->addWidget(Cell(*value, box_), row_, 2);
        ++row_;
    }
    // The caption is given by the caller here, not by the sheet, and column 2 stays empty.
    void DateRow(const QString& caption, const Control& date) {
        auto* edit = DateCell(date, box_);
        grid_->addWidget(Caption(caption, edit, box_), row_, 0);
        grid_->addWidget(edit, row_, 1);
        ++row_;
    }
    // row_ is now the first unused row; stretching it takes up spare height, so the rows above
    // stay close together. A row added afterwards would land in the stretched one.
    void Finish() { grid_->setRowStretch(row_, 1); }

  private:
    QGroupBox* box_;
    QGridLayout* grid_;
    int row_ = 0;
};

}  // namespace

// Lays out three blocks from left to right: purchase, sale and prices. The area must not have a
// layout yet, because the one created here installs itself on it.
void BuildSheetView(QWidget& area, const PricingSheet& s) {
    auto* layout = new QHBoxLayout(&area);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    // The sheet is as wide as its widened cells at most: on a larger screen it stays one
    // block (the window centres it) instead of drifting apart.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    Column entry(QStringLiteral("Entrada"), &area);
    entry.DateRow(QStringLiteral("Data Atual"), s.eData);
    entry.DateRow(QStringLiteral("Data Entrada"), s.eDataEntrada);
    entry.Row(s, s.eDolarEntrada);
    entry.Row(s, s.eDolarEntradaCalculado);
    entry.Row(s, s.eNF);
    entry.Row(s, s.ePedido);
    // A second control shows its value beside the rate; rows without one leave the third column
    // empty.
    entry.Row(s, s.eIPI_Entrada, &s.vIPI_Entrada);
    entry.Row(s, s.eSubstituicao, &s.vSubstituicao);
    entry.Row(s, s.ePIS_Entrada, &s.vPIS_Entrada);
    entry.Row(s, s.eCofins_Entrada, &s.vCofins_Entrada);
    entry.Row(s, s.eFrete, &s.vFrete);
    entry.Row(s, s.eICMS_Entrada, &s.vICMS_Entrada);
    entry.Row(s, s.eValorFabrica);
    entry.Finish();
    auto* entrySide = new QWidget(&area);
    auto* entryLayout = new QVBoxLayout(entrySide);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    // The size limit has to be passed on at each level, from the group boxes through this side
    // widget to the area, or the outer layout would not know where the cells stop.
    entryLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    entryLayout->addWidget(entry.box());
    // The dollar quotes of an imported product.
    auto* quotes = new QGroupBox(entrySide);
    // The group is found by the name of the sheet's control; no title is set here.
    quotes->setObjectName(s.eDolar.name());
    auto* quoteGrid = new QGridLayout(quotes);
    quoteGrid->setContentsMargins(6, 6, 6, 6);
    quoteGrid->setSizeConstraint(QLayout::SetMinAndMaxSize);
    quoteGrid->setVerticalSpacing(3);
    quoteGrid->addWidget(new QLabel(QStringLiteral("Valor"), quotes), 0, 1);
    quoteGrid->addWidget(new QLabel(QStringLiteral("Data da Informação"), quotes), 0, 2);
    const std::pair<const Control*, const Control*> quoteRows[] = {
        {&s.eDolarNegociado, &s.eDtDolarNegociado},
        {&s.eDolarCalculado, &s.eDtDolarCalculado},
        {&s.eDolarPago, &s.eDtDolarPago},
        {&s.eDolarRecalculado, &s.eDtDolarRecalculado}};
    // Row 0 holds the headings. Column 0 has none, since the captions stand there.
    int quoteRow = 1;
    for (const auto& [rate, date] : quoteRows) {
        auto* edit = Cell(*rate, quotes);
        quoteGrid->addWidget(Caption(s.Caption(*rate), edit, quotes), quoteRow, 0);
        quoteGrid->addWidget(edit, quoteRow, 1);
        // The date shares the caption of the quote on its row.
        quoteGrid->addWidget(DateCell(*date, quotes), quoteRow, 2);
        ++quoteRow;
    }
    entryLayout->addWidget(quotes);
    // Spare height goes below the quotes, which keeps them directly under the purchase box.
    entryLayout->addStretch();
    // The purchase and sale columns as tall as their rows: the height a large screen gives
    // goes to the tabs under the prices.
    layout->addWidget(entrySide, 1, Qt::AlignTop);

    Column output(QStringLiteral("Saída"), &area);
    output.Row(s, s.eFilial);
    output.Row(s, s.eCAT);
    output.Row(s, s.eIPI_Saida, &s.vIPI_Saida);
    output.Row(s, s.eICMS_Saida, &s.vICMS_Saida);
    output.Row(s, s.ePIS_Saida, &s.vPIS_Saida);
    output.Row(s, s.eCofins_Saida, &s.vCofins_Saida);
    output.Row(s, s.eIRPJ, &s.vIRPJ);
    output.Row(s, s.eCSLL, &s.vCSLL);
    output.Row(s, s.eDespesas, &s.vDespesas);
    output.Row(s, s.ePREVIDENCIA, &s.vPrevidencia);
    output.Row(s, s.eCartaoCredito, &s.vCartaoCredito);
    output.Row(s, s.eCusto);
    output.Row(s, s.eLucro);
    output.Finish();
    layout->addWidget(output.box(), 1, Qt::AlignTop);

    auto* prices = new QGroupBox(QStringLiteral("Preços"), &area);
    auto* grid = new QGridLayout(prices);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);
    const QStringList& columns = PricingSheet::PriceColumnCaptions();
    for (int c = 0; c < columns.size(); ++c) {
        auto* heading = new QLabel(columns[c], prices);
        heading->setAlignment(Qt::AlignCenter);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // Shifted by one, because column 0 belongs to the row captions.
        grid->addWidget(heading, 0, c + 1);
    }
    const QStringList& rows = PricingSheet::PriceRowCaptions();
    // The calculated, current and head-store lists and the row captions must each have at least
    // six entries, as r runs from 0 to 5. They fill grid rows 1 to 6.
    for (int r = 0; r < 6; ++r) {
        auto* price = Cell(*s.calculated[r], prices);
        grid->addWidget(Caption(rows[r], price, prices), r + 1, 0);
        grid->addWidget(price, r + 1, 1);
        grid->addWidget(Cell(*s.current[r], prices), r + 1, 2);
        grid->addWidget(Cell(*s.headStore[r], prices), r + 1, 3);
        // Only the first four rows have an out-of-state price; the last two leave column 4 empty,
        // and the list is not read past its fourth entry.
        if (r < 4) grid->addWidget(Cell(*s.outOfState[r], prices), r + 1, 4);
    }
    auto* line = new QFrame(prices);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Row 7 follows the last price row (5 + 1 = 6), and the extras start at 8. Both numbers are
    // fixed, so another price row means moving them.
    grid->addWidget(line, 7, 0, 1, 5);
    int row = 8;
    // Each pair shares one row; a null second control means the row has a left half only.
    const std::pair<const Control*, const Control*> extras[] = {
        {&s.eDifBalcao1, &s.eDifBalcao2},
        {&s.eQuantMaxima, nullptr},
        {&s.ePromoNumerica, &s.ePromoComissao}};
    for (const auto& [left, right] : extras) {
        auto* edit = Cell(*left, prices);
        grid->addWidget(Caption(s.Caption(*left), edit, prices), row, 0);
        grid->addWidget(edit, row, 1);
        if (right) {
            auto* other = Cell(*right, prices);
            // Aligned right so that this caption stands next to its own cell in column 3, not
            // under the prices of column 2.
            grid->addWidget(Caption(s.Caption(*right), other, prices), row, 2, Qt::AlignRight);
            grid->addWidget(other, row, 3);
        }
        ++row;
    }
    auto* usedBike = new QLabel(prices);
    usedBike->setObjectName(s.eBikeUsada.name());
    QFont bold = usedBike->font();
    bold.setBold(true);
    usedBike->setFont(bold);
    usedBike->setStyleSheet(QStringLiteral("color: #B00000"));
    // The three extras took rows 8 to 10, so this label gets row 11, the margin label 12 and the
    // tabs 13.
    grid->addWidget(usedBike, row++, 0, 1, 5);
    auto* headStoreMargin = new QLabel(prices);
    headStoreMargin->setObjectName(QStringLiteral("LabelLucroVeldra"));
    grid->addWidget(headStoreMargin, row++, 0, 1, 5);
    // The promotion groups and the sales history share the space under the prices.
    auto* tabs = new QTabWidget(prices);
    tabs->setObjectName(QStringLiteral("panels"));
    tabs->setFocusPolicy(Qt::NoFocus);  // its tab bar is the stop
    tabs->addTab(BuildPromotionPanel(*tabs), QStringLiteral("Promoções"));
    tabs->addTab(BuildSalesFooter(*tabs), QStringLiteral("Rodapé"));
    tabs->addTab(BuildSavePreview(*tabs), QStringLiteral("Prévia"));
    grid->addWidget(tabs, row, 0, 1, 5);
    // "Prévia" shows more of the family on a taller screen.
    grid->setRowStretch(row, 1);
    // Unlike the two columns before it, this block has no top alignment, so it fills the full
    // height and its stretched row can hand that height to the tabs.
    layout->addWidget(prices, 1);
}

// A scrollable text page that starts empty; its label is reached by name.
QWidget* BuildSavePreview(QWidget& parent) {
    auto* scroll = new QScrollArea(&parent);
    // The label fills the visible area when its text is short, and scroll bars appear when it is
    // larger. Without this the label would keep its own size.
    scroll->setWidgetResizable(true);
    auto* text = new QLabel(scroll);
    text->setObjectName(QStringLiteral("lblPrevia"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Characters such as "<" then appear as written; by default the label would guess whether the
    // text is markup.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Equal character widths let spaces line up columns in the text.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setContentsMargins(6, 4, 6, 4);
    scroll->setWidget(text);
    return scroll;
}

// One grid holds everything: the choice in row 0, the headings in row 1, the five groups in rows 2
// to 6. The columns are check box, code, up to two values, then the quantities.
QWidget* BuildPromotionPanel(QWidget& parent) {
    auto* box = new QGroupBox(&parent);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->setContentsMargins(8, 6, 8, 6);
    // The choice with room around it: its caption, the list, then the Flags button apart.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* automatic = new QComboBox(box);
    automatic->setObjectName(QStringLiteral("eAutomatico"));
    // Keeps room for four characters even while the list has no entries.
    automatic->setMinimumContentsLength(4);
    top->addWidget(Caption(QStringLiteral("Entrar nas Promoções"), automatic, box));
    top->addWidget(automatic);
    top->addSpacing(16);
    auto* flags = new QPushButton(box);
    flags->setObjectName(QStringLiteral("btFlags"));
    top->addWidget(flags);
    top->addStretch();
    grid->addLayout(top, 0, 0, 1, 9);
    const char* const headings[] = {"Tabela", "Código", "Valor", "Quantidades"};
    // The headings take columns 0, 1, 2 and 4: column 3 is left for a second value, so
    // "Quantidades" skips it.
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(headings[c]), box), 1, c == 3 ? 4 : c);
    // The object names of one group's widgets. There can be at most two values, since a third
    // would land in column 4 on top of the quantities.
    struct Row {
        const char* box;
        const char* link;
        std::vector<const char*> values;
        std::vector<const char*> quantities;
    };
    const Row rows[] = {
        {"cb50000", "Label84", {"eVlr50"}, {"eQde501", "eQde502", "eQde503"}},
        {"cb60000", "Label90", {"eVlr60", "eVlr602"}, {"eQde60"}},
        {"cb70000", "Label106", {"eVlr70"}, {"eQde701", "eQde702", "eQde703", "eQde704"}},
        {"cb80000", "Label118", {"eVlr80"}, {"eQde80"}},
        {"cb90000", "Label121", {"eVlr90"}, {}}};
    int r = 2;
    for (const Row& row : rows) {
        auto* check = new QCheckBox(box);
        check->setObjectName(QString::fromLatin1(row.box));
        grid->addWidget(check, r, 0);
        auto* link = new QLabel(box);
        link->setObjectName(QString::fromLatin1(row.link));
        link->setCursor(Qt::PointingHandCursor);
        grid->addWidget(link, r, 1);
        // Values fill columns 2 and 3: "cb60000" puts "eVlr60" in 2 and "eVlr602" in 3, while the
        // other groups leave 3 empty.
        int c = 2;
        for (const char* value : row.values) {
            auto* edit = new NumericEdit(QString::fromLatin1(value), box);
            // A fixed width, so these cells do not widen with the window as those of the sheet do.
            edit->setFixedWidth(70);
            grid->addWidget(edit, r, c++);
        }
        // The group's quantities side by side under their heading.
        auto* quantities = new QHBoxLayout;
        quantities->setSpacing(4);
        for (const char* quantity : row.quantities) {
            auto* edit = new NumericEdit(QString::fromLatin1(quantity), box);
            edit->setFixedWidth(44);
            quantities->addWidget(edit);
        }
        // Pushes the quantities to the left, so that one field or four start at the same place. A
        // group with no quantities gets just this stretch.
        quantities->addStretch();
        grid->addLayout(quantities, r, 4);
        ++r;
    }
    // The rows together at the top of a tall tab.
    grid->setRowStretch(r, 1);
    // Column 8 holds no group cell; it takes the spare width and keeps the groups together on the
    // left.
    grid->setColumnStretch(8, 1);
    return box;
}

// The rows are numbered by hand: headings in 0, figures in 1 to 4, arrivals in 5 and 6, store
// buttons in 7, and 8 takes the spare height. One more line anywhere means moving the numbers
// after it.
QWidget* BuildSalesFooter(QWidget& parent) {
    auto* page = new QWidget(&parent);
    auto* grid = new QGridLayout(page);
    // Close columns for the counts, more room between the two money columns ("Vendas R$",
    // "Lucro R$"): the page fits beside the sale column on a 1366 screen.
    grid->setHorizontalSpacing(6);
    // Counted from zero in FooterHeadings, where entry 8 is "Lucro R$".
    constexpr int kProfitColumn = 8;
    // Applied to the heading and to its cells alike, so they stay aligned. It returns the label so
    // that it can wrap the argument of addWidget.
    const auto spaceMoney = [](QLabel* label, int column) {
        if (column == kProfitColumn) label->setContentsMargins(8, 0, 0, 0);
        return label;
    };
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(4, 6, 4, 6);
    const QStringList& headings = FooterHeadings();
    for (int c = 0; c < 10; ++c) {
        auto* heading = new QLabel(headings[c], page);
        heading->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        grid->addWidget(spaceMoney(heading, c), 0, c + 1);
    }
    const char* const rowNames[] = {"30 dias", "90 dias", "366 dias", "Transferências"};
    // The position in this table decides where a figure appears, as the names follow no sequence.
    // For instance cells[1][7], "Label46", goes to grid row 2, column 8: "90 dias" under "Vendas
    // R$".
    const char* const cells[4][10] = {{"Label32", "Label33", "Label34", "Label35", "Label36",
                                       "Label37", "Label53", "Label45", "Label49", "Label55"},
                                      {"Label73", "Label74", "Label75", "Label77", "Label78",
                                       "Label80", "Label83", "Label46", "Label50", "Label54"},
                                      {"Label28", "Label38", "Label39", "Label40", "Label41",
                                       "Label42", "Label43", "Label47", "Label51", "Label52"},
                                      {"Label4", "Label5", "Label10", "Label16", "Label18",
                                       "Label20", "Label24", nullptr, nullptr, nullptr}};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(rowNames[r]), page), r + 1, 0);
        for (int c = 0; c < 10; ++c) {
            // The transfers have no figures for the last three columns, so those places get no
            // label.
            if (!cells[r][c]) continue;
            auto* cell = new QLabel(page);
            cell->setObjectName(QString::fromLatin1(cells[r][c]));
            cell->setAlignment(Qt::AlignRight);
            grid->addWidget(spaceMoney(cell, c), r + 1, c + 1);
        }
    }
    // The arrivals, each value after its caption: the last one on a line of its own (its
    // supplier can be long), then the two before it.
    const std::vector<std::vector<std::pair<const char*, const char*>>> arrivalLines = {
        {{"Última chegada:", "Label12"},
         {"Qtd.:", "Label17"},
         {"Estoque anterior:", "Label13"},
         {"", "LblUltimaChegada"}},
        {{"Anteriores:", "Label44"}, {"Qtd.:", "Label48"}, {"", "Label56"}, {"Qtd.:", "Label58"}}};
    int line = 5;
    for (const auto& cells : arrivalLines) {
        auto* arrivals = new QHBoxLayout;
        arrivals->setSpacing(4);
        for (const auto& [caption, name] : cells) {
            // An empty caption adds no label, and its value simply follows the one before.
            if (*caption) arrivals->addWidget(new QLabel(QString::fromUtf8(caption), page));
            auto* label = new QLabel(page);
            label->setObjectName(QString::fromLatin1(name));
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            arrivals->addWidget(label);
            // A wide gap after each value against the narrow spacing of 4 inside a pair shows
            // which caption belongs to which value.
            arrivals->addSpacing(14);
        }
        arrivals->addStretch();
        grid->addLayout(arrivals, line++, 0, 1, 11);
    }
    // The store whose history is shown.
    auto* stores = new QGridLayout;
    // Runs one step past the last store on purpose: that extra button is "cTotal", and the test on
    // i keeps kStores from being read beyond its end.
    for (int i = 0; i <= static_cast<int>(kStores.size()); ++i) {
        auto* radio = new QRadioButton(page);
        radio->setObjectName(QString::fromLatin1(
            i < static_cast<int>(kStores.size()) ? kStores[i].historyButton : "cTotal"));
        radio->setAutoExclusive(false);  // the model keeps one checked
        stores->addWidget(radio, i / 5, i % 5);
    }
    grid->addLayout(stores, 7, 0, 1, 11);
    // A wider tab spreads the figures' columns evenly.
    for (int c = 1; c <= 10; ++c) grid->setColumnStretch(c, 1);
    grid->setRowStretch(8, 1);
    return page;
}

// Shared by both history tables, whose cells follow this order and whose loops count ten columns;
// a change here has to be carried into their name lists and loops. The list is built on the first
// call and lives as long as the program, so the reference stays valid.
const QStringList& FooterHeadings() {
    static const QStringList headings = {QStringLiteral("Normal"),   QStringLiteral("50 000"),
                                         QStringLiteral("60 000"),   QStringLiteral("70 000"),
                                         QStringLiteral("80 000"),   QStringLiteral("À VISTA"),
                                         QStringLiteral("Total"),    QStringLiteral("Vendas R$"),
                                         QStringLiteral("Lucro R$"), QStringLiteral("Margem %")};
    return headings;
}

// Builds one section with the last arrival, the three periods and the promotion groups. `names`
// must have at least 35 entries: 0 to 4 for the arrival, then ten for each of the three periods.
// `index` goes into every object name looked up later, so several sections can stand in one window
// without clashing.
QWidget* BuildFooterSection(QWidget& parent, int index, const QString& title,
                            const QStringList& names) {
    auto* box = new QGroupBox(title, &parent);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(4);
    auto cell = [&](const QString& name) {
        auto* label = new QLabel(box);
        // Section 2 and "Label84" give "pan2_Label84", which also keeps the cell apart from the
        // "Label84" of the promotion panel.
        label->setObjectName(QStringLiteral("pan%1_%2").arg(index).arg(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto heading = [&](const QString& text) {
        auto* label = new QLabel(text, box);
        label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    };
    // Said when the store could not be read.
    auto* note = new QLabel(box);
    note->setObjectName(QStringLiteral("pan%1_aviso").arg(index));
    note->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold"));
    // A long reason (the store's connection error) wraps inside the section.
    note->setWordWrap(true);
    layout->addWidget(note);
    // The last arrival, each value after its caption.
    auto* arrival = new QHBoxLayout;
    arrival->setSpacing(4);
    // The number is the place in `names`, which differs from the order shown: "Qtd.:" stands
    // second but reads entry 2, and "Estoque anterior:" reads entry 1.
    const std::pair<const char*, int> arrivalCells[] = {{"Última chegada:", 0},
                                                        {"Qtd.:", 2},
                                                        {"Estoque anterior:", 1},
                                                        {"Estoque atual:", 3},
                                                        {"Fornecedor:", 4}};
    for (const auto& [caption, n] : arrivalCells) {
        arrival->addWidget(new QLabel(QString::fromUtf8(caption), box));
        QLabel* value = cell(names[n]);
        // Overrides the right alignment that suits the tables: here the value has to follow its
        // caption closely.
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        arrival->addWidget(value);
        arrival->addSpacing(14);
    }
    arrival->addStretch();
    layout->addLayout(arrival);
    // The three periods under their headings, every number right-aligned under its heading.
    auto* periods = new QGridLayout;
    periods->setHorizontalSpacing(14);
    periods->setVerticalSpacing(1);
    const QStringList& headings = FooterHeadings();
    for (int c = 0; c < 10; ++c) periods->addWidget(heading(headings[c]), 0, c + 1);
    const char* const rows[] = {"30 dias", "90 dias", "366 dias"};
    for (int r = 0; r < 3; ++r) {
        periods->addWidget(new QLabel(QString::fromLatin1(rows[r]), box), r + 1, 0);
        // The first five names belong to the arrival, hence the 5. Period 1, column 3 is entry 5 +
        // 10 + 3 = 18, placed in grid row 2, column 4.
        for (int c = 0; c < 10; ++c) periods->addWidget(cell(names[5 + r * 10 + c]), r + 1, c + 1);
    }
    // Column 11 is empty and takes the spare width, so the figures stay close to one another
    // instead of spreading as in BuildSalesFooter.
    periods->setColumnStretch(11, 1);
    layout->addLayout(periods);
    // The promotion groups: code, price(s) and quantities under each group's heading.
    auto* groups = new QGridLayout;
    groups->setHorizontalSpacing(14);
    groups->setVerticalSpacing(1);
    auto* groupsTitle = new QLabel(QStringLiteral("Promoções"), box);
    QFont bold = groupsTitle->font();
    bold.setBold(true);
    groupsTitle->setFont(bold);
    groups->addWidget(groupsTitle, 0, 0);
    const char* const groupHeadings[] = {"50 000", "60 000", "70 000", "80 000", "90 000"};
    for (int g = 0; g < 5; ++g)
        groups->addWidget(heading(QString::fromLatin1(groupHeadings[g])), 0, g + 1);
    // Rows: code, price 1, price 2, quantities 1 to 4; an empty entry is a cell the group
    // does not have.
    const char* const table[][5] = {{"Label84", "Label90", "Label106", "Label118", "Label121"},
                                    {"eVlr50", "eVlr60", "eVlr70", "eVlr80", "eVlr90"},
                                    {"", "eVlr602", "", "", ""},
                                    {"eQde501", "eQde60", "eQde701", "eQde80", ""},
                                    {"eQde502", "", "eQde702", "", ""},
                                    {"eQde503", "", "eQde703", "", ""},
                                    {"", "", "eQde704", "", ""}};
    const char* const rowCaptions[] = {"Código", "Valor",  "Valor 2", "Qtd. 1",
                                       "Qtd. 2", "Qtd. 3", "Qtd. 4"};
    for (int r = 0; r < 7; ++r) {
        groups->addWidget(new QLabel(QString::fromUtf8(rowCaptions[r]), box), r + 1, 0);
        // The table is read across the groups: table[2][1], "eVlr602", goes to grid row 3, column
        // 2, under "60 000". The other four places of that row are empty strings and get no cell.
        for (int g = 0; g < 5; ++g)
            if (*table[r][g])
                groups->addWidget(cell(QString::fromLatin1(table[r][g])), r + 1, g + 1);
    }
    // The groups end at column 5, so the empty one after them takes the spare width.
    groups->setColumnStretch(6, 1);
    layout->addLayout(groups);
    return box;
}

// A single row of check boxes followed by the calculate button, all named here but given no text.
QWidget* BuildSheetOptions(QWidget& parent, const PricingSheet& s) {
    auto* row = new QWidget(&parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const Control* box : {&s.chCalculado, &s.chPrecoPadrao})
        (new QCheckBox(row))->setObjectName(box->name());
    // Created between the two loops because the order of creation becomes the order on screen.
    auto* minimum = new QCheckBox(row);
    minimum->setObjectName(QStringLiteral("ePrecoMinimo"));
    for (const Control* box : {&s.chFora, &s.eRodape})
        (new QCheckBox(row))->setObjectName(box->name());
    // findChildren returns the boxes in the order they were added to the row, so this one loop
    // lays out all five from left to right.
    for (QCheckBox* box : row->findChildren<QCheckBox*>()) layout->addWidget(box);
    auto* calculate = new QPushButton(row);
    calculate->setObjectName(s.btCalcular.name());
    layout->addWidget(calculate);
    layout->addStretch();
    return row;
}

}  // namespace quiravo
