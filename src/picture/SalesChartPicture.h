// The sales chart as a picture, drawn with Qt Gui only: the window's "Salvar imagem" and
// the command line's --sales-chart write the same PNG.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "data/SalesReads.h"

namespace quiravo {

inline constexpr QSize kSalesChartPictureSize(1200, 640);

QImage RenderSalesChart(const SalesChartData& chart, QSize size = kSalesChartPictureSize);
// Writes the picture as PNG; throws AppError with a message in Portuguese when the file
// cannot be written.
void SaveSalesChartPng(const SalesChartData& chart, const QString& fileName,
                       QSize size = kSalesChartPictureSize);

// The scale's top for values up to `maximum`: a round number at or above it (1 for 0).
double NiceCeiling(double maximum);

}  // namespace quiravo
