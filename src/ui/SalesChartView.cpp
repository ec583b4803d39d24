/*
 * Charts a product's monthly sales and fetches them without holding up the window. Refresh takes
 * what it needs from the form and starts a read on the worker's connection; a timer then polls
 * Collect, which takes the result or the failure and has Draw rebuild the chart. The three share
 * pending_ (the read under way), data_ (the last finished one) and shownKey_ (what is shown or
 * being read). HoverMonth and SaveImage work from data_ alone and do nothing while it is empty.
 */
#include "ui/SalesChartView.h"

#include <QBoxLayout>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include "core/AppError.h"
#include "core/Prompts.h"
#include "data/ActionReads.h"
#include "data/ConnectionWorker.h"
#include "picture/SalesChartPicture.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {

// Builds the widgets and connections but starts no read: that waits for the view to be shown or
// for a call to Refresh.
SalesChartView::SalesChartView(QWidget* parent, TFormPrincipal& form, Prompts& prompts,
                               std::function<QDate()> today)
    : QWidget(parent), form_(form), prompts_(prompts), today_(std::move(today)) {
    setObjectName(QStringLiteral("panGrafico"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(2, 2, 2, 2));
    // The axes' figures as every number of the window: "187,50".
    chart_->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Without this the axes ignore the locale set above and write their figures the C way.
    chart_->setLocalizeNumbers(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    chart_->legend()->setFont(small);
    chart_->setTitleFont(small);
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("chartVendas"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumHeight(140);
    layout->addWidget(view_, 1);
    auto* bottom = new QHBoxLayout;
    month_ = new QLabel(this);
    month_->setObjectName(QStringLiteral("lblGraficoMes"));
    bottom->addWidget(month_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblGraficoStatus"));
    bottom->addWidget(status_);
    save_ = new QPushButton(QStringLiteral("Salvar imagem"), this);
    save_->setObjectName(QStringLiteral("btSalvarImagem"));
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, &SalesChartView::SaveImage);
    bottom->addWidget(save_);
    layout->addLayout(bottom);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &SalesChartView::Collect);
    // A product loaded (or the sheet emptied) while the chart is shown draws it anew.
    connect(&form_.lblCodigo, &Control::changed, this, [this] {
        // The zero timer runs Refresh once control is back in the event loop, after the code that
        // is changing the label has finished. Several changes in a row queue several calls; the
        // key check lets the repeated ones return at once.
        if (isVisible()) QTimer::singleShot(0, this, &SalesChartView::Refresh);
    });
    reader_ = std::make_unique<ConnectionWorker>(form_.AIBKWT());
}

SalesChartView::~SalesChartView() {
    // The worker ends its read before the view's members go.
    reader_.reset();
}

// Showing the view again costs no second read while the same product is drawn or being read, since
// Refresh compares keys.
void SalesChartView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void SalesChartView::Refresh() {
    const std::optional<int> reference = form_.ReferenceCode();
    const int code = form_.Code();
    const QString path = form_.AIBKWT().DatabaseName();
    if (code <= 0 || !reference || path.isEmpty()) {
        shownKey_.clear();
        data_.reset();
        // With the future dropped and the timer stopped, a read still under way cannot draw its
        // result over the emptied chart.
        pending_.reset();
        timer_->stop();
        status_->setText(QStringLiteral("Nenhum produto carregado."));
        Draw();
        return;
    }
    const QString key = QStringLiteral("%1|%2").arg(path).arg(code);
    if (key == shownKey_) return;
    // Set before the read starts, so that another call for the same product during the read does
    // not start a second one. Collect clears it on failure.
    shownKey_ = key;
    // All that comes from the form is taken here and captured by value; the read itself touches
    // neither the form nor a widget.
    const QString title = QStringLiteral("%1 - %2").arg(
        form_.Form().Get(QStringLiteral("lblProduto")).text().trimmed(), form_.eLojas.text());
    status_->setText(QStringLiteral("Lendo vendas..."));
    // Assigning replaces the future of an earlier read, so only the newest product's result is
    // collected.
    pending_ = reader_->Run([path, code, reference = *reference, today = today_(), title,
                             timeout = form_.AIBKWT().ConnectTimeoutSeconds()](Connection& own) {
        own.SetLockTimeoutSeconds(0);
        own.SetConnectTimeoutSeconds(timeout);
        own.SetDatabaseName(path);
        try {
            if (!own.Connected()) own.Connect();
            // Named, so that it lives until the block is left and spans ReadSalesChart; a bare
            // temporary would be gone before the read began.
            const ActionReads reads(own);
            SalesChartData chart = ReadSalesChart(own, code, reference, today);
            chart.title = title;
            return chart;
        } catch (...) {
            own.Disconnect();  // the next read attaches afresh
            throw;
        }
    });
    timer_->start(30);
}

// False while a read is pending, even if an earlier chart is still on view; with nothing pending
// it tells whether there is data.
bool SalesChartView::Collect() {
    if (!pending_) return data_.has_value();
    // A wait of zero only asks for the state, so the window's thread does not block here.
    if (pending_->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    timer_->stop();
    try {
        // get() either hands over the chart or rethrows what ended the read.
        data_ = pending_->get();
        status_->setText(QString());
    } catch (const std::exception& error) {
        data_.reset();
        shownKey_.clear();  // shown again, read again
        // Only the first line of the message fits the status: "A\rB" shows "A".
        status_->setText(QStringLiteral("Não foi possível ler as vendas: %1")
                             .arg(ExceptionMessage(error).section(QLatin1Char('\r'), 0, 0)));
    }
    // A future gives its value once; dropping it makes later calls answer from data_.
    pending_.reset();
    Draw();
    return data_.has_value();
}

void SalesChartView::Draw() {
    chart_->removeAllSeries();
    // The chart deletes its series itself, but removeAxis gives the axis back to the caller, who
    // must delete it.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    month_->clear();
    save_->setEnabled(data_.has_value());
    if (!data_) {
        chart_->setTitle(QString());
        return;
    }
    const SalesChartData& data = *data_;
    chart_->setTitle(data.title);
    auto* quantities = new QBarSet(QStringLiteral("Quantidade vendida"));
    QStringList months;
    // Starting from the cash price keeps the dashed level inside the axis even when every average
    // lies below it.
    double maxQuantity = 0, maxPrice = data.cashPrice;
    for (const MonthFigure& m : data.months) {
        *quantities << m.quantity;
        months << m.month.toString(QStringLiteral("MM/yy"));
        maxQuantity = std::max(maxQuantity, m.quantity);
        maxPrice = std::max(maxPrice, m.AveragePrice());
    }
    connect(quantities, &QBarSet::hovered, this, [this](bool on, int index) {
        if (on) HoverMonth(index);
    });
    auto* bars = new QBarSeries;
    bars->append(quantities);
    auto* average = new QLineSeries;
    average->setName(QStringLiteral("Preço médio"));
    average->setPointsVisible(true);
    // A month without sales gets no point, so the line joins its neighbours instead of dropping to
    // zero.
    for (int i = 0; i < static_cast<int>(data.months.size()); ++i)
        if (data.months[i].quantity != 0) average->append(i, data.months[i].AveragePrice());
    connect(average, &QLineSeries::hovered, this, [this](const QPointF& point, bool on) {
        if (on) HoverMonth(qRound(point.x()));
    });
    auto* level = new QLineSeries;
    level->setName(QStringLiteral("Preço à vista atual"));
    level->setPen(QPen(QColor(0x2E, 0x8B, 0x57), 2, Qt::DashLine));
    // Category i covers i - 0.5 to i + 0.5 on the axis, so twelve months need a line from -0.5 to
    // 11.5 to cross the whole plot.
    level->append(-0.5, data.cashPrice);
    level->append(data.months.size() - 0.5, data.cashPrice);
    const double priceTop = NiceCeiling(maxPrice * 1.1);
    auto* calculations = new QScatterSeries;
    calculations->setName(QStringLiteral("Cálculos"));
    calculations->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    calculations->setMarkerSize(9);
    calculations->setColor(QColor(0x8B, 0x00, 0x8B));
    if (!data.months.empty())
        for (const QDate& date : data.calculations) {
            const QDate first = data.months.front().month;
            // Months since the first one shown: from November to February of the next year, 12 + 2
            // - 11 = 3.
            const int index = (date.year() - first.year()) * 12 + date.month() - first.month();
            // Places the mark inside its month by day: day 15 of 30 in month 3 gives 2.5 + 14.5 /
            // 30, about 2.98. The height, 96% of the axis top, keeps it just under the upper edge.
            calculations->append(index - 0.5 + (date.day() - 0.5) / date.daysInMonth(),
                                 priceTop * 0.96);
        }
    chart_->addSeries(bars);
    chart_->addSeries(average);
    chart_->addSeries(level);
    chart_->addSeries(calculations);
    auto* axisMonths = new QBarCategoryAxis;
    axisMonths->append(months);
    auto* axisQuantity = new QValueAxis;
    axisQuantity->setRange(0, NiceCeiling(maxQuantity));
    axisQuantity->setLabelFormat(QStringLiteral("%.0f"));
    auto* axisPrice = new QValueAxis;
    axisPrice->setRange(0, priceTop);
    axisPrice->setLabelFormat(QStringLiteral("%.2f"));
    // Small labels: twelve months fit the tab at 1366 pixels.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(axisMonths), static_cast<QAbstractAxis*>(axisQuantity),
          static_cast<QAbstractAxis*>(axisPrice)})
        axis->setLabelsFont(small);
    chart_->addAxis(axisMonths, Qt::AlignBottom);
    chart_->addAxis(axisQuantity, Qt::AlignLeft);
    chart_->addAxis(axisPrice, Qt::AlignRight);
    // Series and axes must both belong to the chart before they are attached. The bars use the
    // left scale, the three price series the right one.
    bars->attachAxis(axisMonths);
    bars->attachAxis(axisQuantity);
    for (QXYSeries* series : {static_cast<QXYSeries*>(average), static_cast<QXYSeries*>(level),
                              static_cast<QXYSeries*>(calculations)}) {
        series->attachAxis(axisMonths);
        series->attachAxis(axisPrice);
    }
}

void SalesChartView::HoverMonth(int index) {
    if (!data_ || index < 0 || index >= static_cast<int>(data_->months.size())) return;
    const QString text = MonthFigureText(data_->months[index]);
    month_->setText(text);
    // A call that does not come from the mouse would otherwise put the tooltip wherever the cursor
    // happens to be.
    if (view_->underMouse()) QToolTip::showText(QCursor::pos(), text, view_);
}

void SalesChartView::SaveImage() {
    if (!data_) return;
    QString file = prompts_.SaveFileName(QStringLiteral("Salvar imagem"),
                                         QStringLiteral("Imagem PNG (*.png)"));
    if (file.isEmpty()) return;
    // "vendas" becomes "vendas.png", while "vendas.PNG" stays as it is.
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) file += QStringLiteral(".png");
    try {
        SaveSalesChartPng(*data_, file);
    } catch (const AppError& error) {
        prompts_.Message(error.message(), MessageIcon::Error);
    }
}

}  // namespace quiravo
