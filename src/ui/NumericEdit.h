// The value cell of the pricing sheet: a right-aligned edit whose text, colours and
// read-only state come from its control model.
#pragma once

#include <QLineEdit>

namespace quiravo {

class NumericEdit : public QLineEdit {
    Q_OBJECT
  public:
    NumericEdit(const QString& name, QWidget* parent);
    QSize sizeHint() const override;
    // The usual width of a cell in a font: room for "000.000,000".
    static int UsualWidth(const QFontMetrics& metrics);
    // A cell is never narrower than its number: the layout takes the room elsewhere.
    QSize minimumSizeHint() const override;
};

// As in a spreadsheet's cell: the click that brings the focus into the edit selects its
// whole text (what is typed next replaces it); a click into the edit that has the focus
// places the caret, and a drag selects part of the text as usual.
void SelectWholeTextOnClick(QLineEdit& edit);

}  // namespace quiravo
