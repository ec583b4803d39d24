/*
 * Draws twelve-month style sales figures into an in-memory image and can write that image as a
 * PNG. RenderSalesChart finds the largest quantity and price, rounds each up with NiceCeiling to
 * get two independent vertical scales, and then paints from back to front: grid, scales, bars,
 * cash price, averages, calculation marks and legend. The plot rectangle, the slot width per month
 * and the text line height are the shared measures that place everything, so a change to one of
 * them moves all the layers together.
 */
#include "picture/SalesChartPicture.h"

#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/AppError.h"
#include "core/Decimal.h"

namespace quiravo {

double NiceCeiling(double maximum) {
    // Written as a negation so that NaN also ends here; the result is a divisor in the chart's
    // scales and must not be zero.
    if (!(maximum > 0)) return 1;
    // The power of ten at or below the maximum: 37 gives 10, the steps 10, 20 and 25 are too
    // small, and 50 is returned.
    const double magnitude = std::pow(10.0, std::floor(std::log10(maximum)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * magnitude >= maximum) return step * magnitude;
    return 10 * magnitude;
}

QImage RenderSalesChart(const SalesChartData& chart, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so this must come before any drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, size.height() / 48));
    painter.setFont(font);
    // Margins, labels and legend are measured in this line height, so the layout follows the font
    // size.
    const int line = painter.fontMetrics().height();

    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPixelSize(font.pixelSize() * 5 / 4);
    painter.setFont(titleFont);
    painter.drawText(
        QRect(0, line / 2, size.width(), line * 2), Qt::AlignHCenter | Qt::AlignTop,
        chart.title.isEmpty() ? QStringLiteral("Vendas dos últimos 12 meses") : chart.title);
    painter.setFont(font);

    // Five line heights stay free on each side for the scale labels, three above for the title and
    // four below for months and legend.
    const QRect plot(line * 5, line * 3, size.width() - line * 10, size.height() - line * 7);
    const int months = static_cast<int>(chart.months.size());
    // Starting from the cash price keeps its level line inside the scale even when it exceeds
    // every monthly average.
    double maxQuantity = 0, maxPrice = chart.cashPrice;
    for (const MonthFigure& m : chart.months) {
        maxQuantity = std::max(maxQuantity, m.quantity);
        maxPrice = std::max(maxPrice, m.AveragePrice());
    }
    const double quantityTop = NiceCeiling(maxQuantity);
    // The extra tenth leaves room above the highest price: 100 becomes 110 and the scale ends at
    // 200, not at 100 itself.
    const double priceTop = NiceCeiling(maxPrice * 1.1);
    auto yOfQuantity = [&](double q) { return plot.bottom() - q / quantityTop * plot.height(); };
    auto yOfPrice = [&](double p) { return plot.bottom() - p / priceTop * plot.height(); };
    // With no months the full width is used, which avoids a division by zero.
    const double slot = months ? double(plot.width()) / months : plot.width();

    // The grid and both scales: quantities on the left, prices on the right.
    painter.setPen(QColor(0xDD, 0xDD, 0xDD));
    for (int i = 0; i <= 5; ++i) {
        const double y = plot.bottom() - plot.height() * i / 5.0;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(Qt::black);
    for (int i = 0; i <= 5; ++i) {
        const double y = plot.bottom() - plot.height() * i / 5.0;
        // A top below 5 needs a decimal: 2 is divided into steps of 0.4, which whole numbers would
        // show as repeated labels.
        painter.drawText(QRectF(0, y - line / 2.0, plot.left() - 6, line),
                         Qt::AlignRight | Qt::AlignVCenter,
                         FormatDecimal(quantityTop * i / 5, quantityTop < 5 ? 1 : 0, true));
        painter.drawText(QRectF(plot.right() + 6, y - line / 2.0, line * 5, line),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         FormatDecimal(priceTop * i / 5, 2, true));
    }
    painter.drawRect(plot);

    // Quantity sold per month: the bars.
    const QColor barColor(0x4A, 0x7E, 0xBB);
    for (int i = 0; i < months; ++i) {
        const MonthFigure& m = chart.months[i];
        const double x = plot.left() + slot * i;
        if (m.quantity > 0) {
            const QRectF bar(x + slot * 0.2, yOfQuantity(m.quantity), slot * 0.6,
                             plot.bottom() - yOfQuantity(m.quantity));
            painter.fillRect(bar, barColor);
        }
        painter.drawText(QRectF(x, plot.bottom() + 4, slot, line), Qt::AlignHCenter,
                         m.month.toString(QStringLiteral("MM/yy")));
    }

    // The current cash price: a level line.
    if (chart.cashPrice > 0) {
        painter.setPen(QPen(QColor(0x2E, 0x8B, 0x57), 2, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), yOfPrice(chart.cashPrice)),
                         QPointF(plot.right(), yOfPrice(chart.cashPrice)));
    }
    // The average price of each month with sales: a line through them.
    const QColor averageColor(0xD2, 0x69, 0x1E);
    painter.setPen(QPen(averageColor, 2));
    QPainterPath path;
    bool started = false;
    for (int i = 0; i < months; ++i) {
        // A month without sales gets no point, so the line runs straight from the month before it
        // to the one after.
        if (chart.months[i].quantity == 0) continue;
        const QPointF point(plot.left() + slot * (i + 0.5),
                            yOfPrice(chart.months[i].AveragePrice()));
        if (started)
            path.lineTo(point);
        else
            path.moveTo(point);
        started = true;
        painter.setBrush(averageColor);
        painter.drawEllipse(point, 3.5, 3.5);
        // Without this reset drawPath would fill the area enclosed by the open line, not just
        // stroke it.
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(path);

    // The calculations: a mark at the day of each, under the plot's top edge.
    const QColor calcColor(0x8B, 0x00, 0x8B);
    painter.setPen(QPen(calcColor, 1, Qt::DotLine));
    for (const QDate& date : chart.calculations) {
        // Guards the front() call below, which is undefined on an empty list.
        if (months == 0) break;
        const QDate first = chart.months.front().month;
        // Counts months from the first one, so the list must hold consecutive months: from
        // November 2023, a date in February 2024 gives 12 + 2 - 11 = 3.
        const int index = (date.year() - first.year()) * 12 + date.month() - first.month();
        if (index < 0 || index >= months) continue;
        // Half a day is taken off to mark the middle of the day: the 15th of a 30-day month lies
        // 14.5 / 30 into its slot.
        const double x = plot.left() + slot * (index + (date.day() - 0.5) / date.daysInMonth());
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        QPainterPath mark;
        mark.moveTo(x, plot.top() + 10);
        mark.lineTo(x - 6, plot.top());
        mark.lineTo(x + 6, plot.top());
        mark.closeSubpath();
        painter.fillPath(mark, calcColor);
    }

    // The legend, under the months.
    painter.setPen(Qt::black);
    const struct {
        QColor color;
        QString text;
    } entries[] = {{barColor, QStringLiteral("Quantidade vendida")},
                   {averageColor, QStringLiteral("Preço médio")},
                   {QColor(0x2E, 0x8B, 0x57), QStringLiteral("Preço à vista atual")},
                   {calcColor, QStringLiteral("Cálculos")}};
    double x = plot.left();
    const double y = plot.bottom() + line * 2;
    for (const auto& entry : entries) {
        painter.fillRect(QRectF(x, y + line / 4.0, line, line / 2.0), entry.color);
        x += line * 1.4;
        // The measured width sets where the next entry starts, so longer texts do not overlap it.
        const int width = painter.fontMetrics().horizontalAdvance(entry.text);
        painter.drawText(QRectF(x, y, width + 4, line), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.text);
        x += width + line * 2;
    }
    return image;
}

void SaveSalesChartPng(const SalesChartData& chart, const QString& fileName, QSize size) {
    QImageWriter writer(fileName, "png");
    if (!writer.write(RenderSalesChart(chart, size)))
        throw AppError(QStringLiteral("Não foi possível gravar a imagem %1: %2")
                           .arg(fileName, writer.errorString()));
}

}  // namespace quiravo
