// "Gráfico": the loaded product's last twelve months of sales at the selected store, read
// beside the window on an attachment of its own.
#pragma once

#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "data/SalesReads.h"

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTimer;

namespace quiravo {

class ConnectionWorker;
class Prompts;
class TFormPrincipal;

class SalesChartView : public QWidget {
    Q_OBJECT
  public:
    // `today` gives the day the window of twelve months ends on.
    SalesChartView(QWidget* parent, TFormPrincipal& form, Prompts& prompts,
                   std::function<QDate()> today = &QDate::currentDate);
    ~SalesChartView() override;

    // Reads the loaded product's chart anew (when it is shown, or a product is loaded
    // while it is).
    void Refresh();
    // Takes a read that has ended; the timer calls it, a test may too. Returns whether the
    // chart is drawn from a finished read.
    bool Collect();
    const std::optional<SalesChartData>& Data() const { return data_; }
    // Shows month `index`'s figures, as hovering its bar does.
    void HoverMonth(int index);
    // "Salvar imagem".
    void SaveImage();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Draw();

    TFormPrincipal& form_;
    Prompts& prompts_;
    std::function<QDate()> today_;
    std::unique_ptr<ConnectionWorker> reader_;
    std::optional<std::future<SalesChartData>> pending_;
    std::optional<SalesChartData> data_;
    QString shownKey_;  // what the chart shows or is reading: store, code
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* month_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* save_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace quiravo
