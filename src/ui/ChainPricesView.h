// "Preços na rede": the loaded product at every store of the chain, one row per store.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

#include "data/ChainReads.h"

class QBoxLayout;
class QLabel;
class QTableWidget;
class QTimer;

namespace quiravo {

class TFormPrincipal;

class ChainPricesDialog : public QDialog {
    Q_OBJECT
  public:
    // Starts the read of `code` at every store of `stores` and shows each store's row as
    // its read ends; the window is not held meanwhile.
    ChainPricesDialog(QWidget* parent, ChainReaders& readers, std::vector<ChainStore> stores,
                      int code, const QString& selectedStore, const QString& product);

    // Every store has answered.
    bool Finished() const { return taken_ == static_cast<int>(rows_.size()); }
    // Takes what has ended so far (the timer calls it; a test may too).
    void Collect();
    const std::vector<ChainPricesRow>& Rows() const { return rows_; }

  private:
    void ShowRows();

    std::shared_ptr<ChainReaders::Pending> pending_;
    std::vector<ChainPricesRow> rows_;
    std::vector<bool> done_;
    int taken_ = 0;
    QString selectedStore_;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Adds the button "Preços na rede" after "Rodapé Geral" in `buttons` and Ctrl+R to
// `window`; both open the dialog for the loaded product. The window keeps the stores'
// attachments for its life.
void InstallChainPrices(QWidget& window, QBoxLayout& buttons, TFormPrincipal& form);

}  // namespace quiravo
