#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/BatchListWindow.h"
#include "ui/ChainPricesView.h"
#include "ui/NumericEdit.h"
#include "ui/SalesChartView.h"
#include "ui/SheetView.h"
#include "ui/TargetMarginView.h"
#include "ui/Translations.h"

namespace quiravo {

// The window's prompts, which also tell the window when one of its own boxes took the
// activation away: coming back from it is no new activation of the window.
class WindowPrompts : public QtPrompts {
  public:
    using QtPrompts::QtPrompts;
    void Message(const QString& caption, const QString& text, MessageIcon icon) override {
        ++modal_;
        QtPrompts::Message(caption, text, icon);
        --modal_;
    }
    using QtPrompts::Message;
    bool Confirm(const QString& caption, const QString& text) override {
        ++modal_;
        const bool yes = QtPrompts::Confirm(caption, text);
        --modal_;
        return yes;
    }
    bool RunDialog(const QString& title, FormModel& dialog, const QString& ok,
                   const QString& cancel) override {
        ++modal_;
        const bool accepted = QtPrompts::RunDialog(title, dialog, ok, cancel);
        --modal_;
        return accepted;
    }
    using QtPrompts::Confirm;
    bool InModal() const { return modal_ > 0; }

  private:
    int modal_ = 0;
};

MainWindow::MainWindow(QWidget* parent, const HostEnvironment& environment)
    : QWidget(parent), prompts_(std::make_unique<class WindowPrompts>(this)) {
    setObjectName(QStringLiteral("TFormPrincipal"));
    if (!parent) setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // The desktop's font, as the host's other windows use it.

    form_ = std::make_unique<TFormPrincipal>(environment, *prompts_);
    form_->Batch.CreateBatchListView = [this]() -> std::unique_ptr<BatchListView> {
        return std::make_unique<BatchListWindow>(this, form_->Environment(), form_->AIBKWT());
    };
    BuildWidgets();
    binding_ =
        new FormBinding(form_->Form(), *this, form_->Errors(),
                        [this](QKeyEvent& event, QWidget& widget) { KeyPreview(event, widget); });
    binding_->BindAll();
    // "Prévia" is computed while its tab is shown, and when the tab comes up.
    auto* panels = findChild<QTabWidget*>(QStringLiteral("panels"));
    auto* preview = findChild<QLabel*>(QStringLiteral("lblPrevia"));
    if (panels && preview) {
        form_->previewShown = [panels, preview] {
            return panels->isVisible() && panels->currentWidget() &&
                   panels->currentWidget()->isAncestorOf(preview);
        };
        connect(panels, &QTabWidget::currentChanged, this, [this, panels, preview] {
            if (panels->currentWidget() && panels->currentWidget()->isAncestorOf(preview))
                form_->Run([this] { form_->RefreshPreview(); });
        });
    }
    form_->Run([this] { form_->FormCreate(); });
    if (parent) parent->installEventFilter(this);
}

MainWindow::~MainWindow() {
    // The binding goes first: widgets dying below must not reach the models any more (nor
    // the tabs' changes the preview).
    delete binding_;
    binding_ = nullptr;
    if (auto* panels = findChild<QTabWidget*>(QStringLiteral("panels"))) panels->disconnect(this);
    if (form_) form_->previewShown = nullptr;
    if (form_) form_->Run([this] { form_->FormClose(); });
}

Prompts& MainWindow::WindowPrompts() {
    return *prompts_;
}

void MainWindow::BuildWidgets() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);

    auto* titleBar = new QFrame(this);
    titleBar->setAutoFillBackground(true);
    QPalette titlePalette = titleBar->palette();
    titlePalette.setColor(QPalette::Window, QColor(0x1F, 0x3A, 0x5F));
    titleBar->setPalette(titlePalette);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(8, 4, 8, 4);
    auto* caption = new QLabel(titleBar);
    caption->setObjectName(QStringLiteral("FCaption"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    caption->setFont(bold);
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(captionPalette);
    titleLayout->addWidget(caption);
    titleLayout->addStretch();
    root->addWidget(titleBar);

    // Store and code on the left; the product's code and name, and its item line below.
    auto* top = new QGridLayout;
    top->setContentsMargins(8, 0, 8, 0);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(2);
    top->addWidget(new QLabel(QStringLiteral("CD"), this), 0, 0);
    auto* stores = new QComboBox(this);
    stores->setObjectName(QStringLiteral("eLojas"));
    stores->setMinimumWidth(110);
    top->addWidget(stores, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Código"), this), 0, 2);
    auto* code = new NumericEdit(QStringLiteral("eCodigo"), this);
    // Room for a mistyped code of 11 digits, which the window then refuses.
    code->setFixedWidth(code->fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) + 18);
    top->addWidget(code, 0, 3);
    auto* reference = new QLabel(this);
    reference->setObjectName(QStringLiteral("lblCodigo"));
    reference->setCursor(Qt::PointingHandCursor);
    top->addWidget(reference, 0, 4);
    auto* product = new QLabel(this);
    product->setObjectName(QStringLiteral("lblProduto"));
    product->setCursor(Qt::PointingHandCursor);
    QFont productFont = font();
    productFont.setBold(true);
    productFont.setPointSizeF(productFont.pointSizeF() * 1.15);
    product->setFont(productFont);
    top->addWidget(product, 0, 5);
    auto* items = new QLabel(this);
    items->setObjectName(QStringLiteral("lblItens"));
    top->addWidget(items, 1, 4, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Estoque"), this), 1, 2);
    auto* stock = new QLabel(this);
    stock->setObjectName(QStringLiteral("Label15"));
    top->addWidget(stock, 1, 3, Qt::AlignRight);
    top->setColumnStretch(5, 1);
    root->addLayout(top);

    auto* sheet = new QGroupBox(this);
    sheet->setObjectName(QStringLiteral("Grupo"));
    BuildSheetView(*sheet, form_->Sheet);
    InstallTargetMargin(
        *sheet, [form = form_.get()] { form->Run([form] { form->TargetMargin.Click(); }); });
    // On a small screen the sheet keeps the size its captions and cells need and scrolls,
    // instead of being squeezed until they clip.
    auto* sheetArea = new QScrollArea(this);
    sheetArea->setObjectName(QStringLiteral("sheetArea"));
    sheetArea->setFrameShape(QFrame::NoFrame);
    sheetArea->setWidgetResizable(true);
    sheetArea->setFocusPolicy(Qt::NoFocus);
    sheetArea->setWidget(sheet);
    // On a screen wider than the sheet needs, it stands in the middle.
    sheetArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    root->addWidget(sheetArea, 1);

    // The options and the buttons under the sheet; the status line under them: what the
    // last save wrote and the labels the workflows fill.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(BuildSheetOptions(*this, form_->Sheet));
    // The batch run's progress: its range and position follow the model's.
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("eProgressBar"));
    progress->setMinimumWidth(220);
    progress->setVisible(false);
    connect(&form_->eProgressBar, &Control::changed, progress, [this, progress] {
        progress->setRange(0, std::max(1, form_->Batch.ProgressMaximum));
        progress->setValue(
            std::min(form_->Batch.ProgressPosition, std::max(1, form_->Batch.ProgressMaximum)));
    });
    bottom->addWidget(progress);
    bottom->addStretch();
    for (const char* name : {"Button7", "btGravar", "btRepetir", "Button5"}) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(button);
    }
    InstallChainPrices(*this, *bottom, *form_);
    root->addLayout(bottom);
    auto* statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(8, 0, 8, 4);
    statusLine->setSpacing(16);
    auto* saved = new QLabel(this);
    saved->setObjectName(QStringLiteral("lblGravado"));
    QFont savedFont = saved->font();
    savedFont.setBold(true);
    saved->setFont(savedFont);
    saved->setStyleSheet(QStringLiteral("color: #006000"));
    statusLine->addWidget(saved);
    for (const char* name : {"Label57", "Label30", "Label1", "Label8"}) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        statusLine->addWidget(label);
    }
    // The last label takes the line's free room and never widens the window: a long text
    // is cut (its tool tip holds it whole).
    if (auto* status = findChild<QLabel*>(QStringLiteral("Label8"))) {
        status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        statusLine->setStretchFactor(status, 1);
    }
    root->addLayout(statusLine);

    // Overlays outside the layout: the status panel at the left edge and the purchases
    // panel.
    auto* status = new QLabel(this);
    status->setObjectName(QStringLiteral("Panel1"));
    status->setFrameShape(QFrame::Panel);
    status->setAutoFillBackground(true);
    status->setMinimumSize(320, 40);
    status->setMargin(10);
    status->setAlignment(Qt::AlignCenter);
    status->move(0, 120);
    // "Rodapé Geral": five stores' footers one under the other, over the sheet.
    auto* purchases = new QFrame(sheet);
    purchases->setObjectName(QStringLiteral("panCompras"));
    purchases->setFrameShape(QFrame::Panel);
    purchases->setAutoFillBackground(true);
    auto* purchasesLayout = new QVBoxLayout(purchases);
    purchasesLayout->setContentsMargins(2, 2, 2, 2);
    auto* scroll = new QScrollArea(purchases);
    scroll->setWidgetResizable(true);
    auto* sections = new QWidget(scroll);
    auto* sectionsLayout = new QVBoxLayout(sections);
    const QStringList& names = SalesFooter::SectionCellNames();
    for (int i = 0; i < 5; ++i)
        sectionsLayout->addWidget(
            BuildFooterSection(*sections, i, form_->Footer.FooterSections[i].title, names));
    sectionsLayout->addStretch();
    scroll->setWidget(sections);
    purchasesLayout->addWidget(scroll);
    sheet->installEventFilter(this);
    // "Gráfico", beside the footer's tab.
    if (auto* panels = findChild<QTabWidget*>(QStringLiteral("panels"))) {
        int footer = panels->count() - 1;
        for (int i = 0; i < panels->count(); ++i)
            if (panels->tabText(i) == QStringLiteral("Rodapé")) footer = i;
        panels->insertTab(footer + 1, new SalesChartView(panels, *form_, *prompts_),
                          QStringLiteral("Gráfico"));
        // The tab bar is reached as one stop; its scroll arrows are none.
        for (QWidget* arrow : panels->tabBar()->findChildren<QWidget*>())
            arrow->setFocusPolicy(Qt::NoFocus);
    }
}

void MainWindow::Show() {
    if (QWidget* parent = parentWidget())
        setGeometry(parent->rect());
    else
        showMaximized();
    show();
    raise();
    if (auto* status = findChild<QWidget*>(QStringLiteral("Panel1"))) status->raise();
    topLevel_ = window();
    if (topLevel_ != this) topLevel_->installEventFilter(this);
    Activate();
}

void MainWindow::Discard() {
    hide();
    deleteLater();
}

void MainWindow::Activate() {
    active_ = true;
    form_->Run([this] { form_->FormActivate(); });
}

void MainWindow::KeyPreview(QKeyEvent& event, QWidget& widget) {
    const Key key = KeyOf(event);
    bool caretAtStart = true;
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        caretAtStart =
            edit->text().isEmpty() || (edit->cursorPosition() == 0 && !edit->hasSelectedText());
    form_->Run([&] { form_->FormKeyDown(key, caretAtStart); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The general footer covers the sheet it is shown over.
    if (auto* sheet = findChild<QWidget*>(QStringLiteral("Grupo"));
        watched == sheet && event->type() == QEvent::Resize)
        if (auto* purchases = findChild<QWidget*>(QStringLiteral("panCompras")))
            purchases->resize(sheet->width() - 2, sheet->height() - 4);
    if (watched == topLevel_ && isVisible()) {
        if (event->type() == QEvent::WindowDeactivate) {
            active_ = false;
            deactivatedByOwnPrompt_ = prompts_->InModal();
        } else if (event->type() == QEvent::WindowActivate && !active_) {
            // Coming back from one of the window's own boxes is no new activation: an
            // activation that fails would otherwise show its error for ever.
            if (deactivatedByOwnPrompt_)
                active_ = true;
            else
                Activate();
        }
    }
    return QWidget::eventFilter(watched, event);
}

MainWindowView* CreateMainWindowView(quintptr parentWindow, const HostEnvironment& environment) {
    InstallQtTranslations();
    QWidget* parent = parentWindow ? QWidget::find(static_cast<WId>(parentWindow)) : nullptr;
    return new MainWindow(parent, environment);
}

void ShowStartupFailure(quintptr parentWindow, const QString& text) {
    InstallQtTranslations();
    QWidget* parent = parentWindow ? QWidget::find(static_cast<WId>(parentWindow)) : nullptr;
    QtPrompts(parent).Message(text, MessageIcon::Information);
}

}  // namespace quiravo
