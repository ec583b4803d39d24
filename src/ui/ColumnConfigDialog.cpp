/*
 * Builds a modal dialog over a form model, lets the user edit it and reports whether it was
 * confirmed. Widgets are created in code and given the object names of the model's controls;
 * FormBinding then joins the two by those names, so a changed name here cuts a widget off from its
 * control. Closing goes through the model too: its closeRequested signal accepts or rejects the
 * dialog and sets the result.
 */
#include "ui/ColumnConfigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/FormModel.h"
#include "ui/Binding.h"
#include "ui/DialogFrame.h"

namespace quiravo {
namespace {

struct GridColumn {
    const char* suffix;  // of the rule box, the caption, the quantity and table controls
    const char* prefix;  // of the price edits
};
// One entry per price column, left to right. The third gives the names eRegra50, lblCol50 and
// btLimpar50, and e50Preco1 to e50Preco6 for the prices. The loop below counts to 6 by itself, so
// an added or removed entry must change it as well.
const GridColumn kGrid[] = {{"Nr", "eNr"}, {"70", "e70"}, {"50", "e50"},
                            {"60", "e60"}, {"80", "e80"}, {"90", "e90"}};

}  // namespace

bool RunColumnConfigDialog(QWidget* parent, const QString& title, FormModel& form,
                           ErrorSink& errors) {
    QDialog dialog(parent);
    // Set before the dialog is shown, because changing the window flags of a visible window hides
    // it.
    SetDialogFrame(dialog);
    dialog.setObjectName(QStringLiteral("TFormConfig"));
    dialog.setWindowTitle(title);
    dialog.setAutoFillBackground(true);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(palette);
    QFont font(QStringLiteral("Arial"));
    // A size in pixels does not grow with the screen's font resolution, which keeps the text in
    // step with the fixed widths and heights below.
    font.setPixelSize(11);
    dialog.setFont(font);

    // Makes an edit that the binding can find by name. The model's maximum length is taken over
    // only when it is above zero; with 0, setMaxLength would let nothing be typed, so the widget's
    // own limit stays.
    auto edit = [&](const QString& name, QWidget* owner) {
        auto* widget = new QLineEdit(owner);
        widget->setObjectName(name);
        if (Control* control = form.Find(name); control && control->maxLength() > 0)
            widget->setMaxLength(control->maxLength());
        widget->setFixedWidth(52);
        return widget;
    };
    // A name the form does not have gives an empty caption, and the row is still added.
    auto label = [&](const QString& name) {
        Control* control = form.Find(name);
        return control ? control->label() : QString();
    };

    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(0, 0, 0, 8);
    auto* banner = new QLabel(&dialog);
    // Like the column captions, the group box and the buttons, the banner is created without a
    // text; its object name is what ties it to the model.
    banner->setObjectName(QStringLiteral("lblBanner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setAutoFillBackground(true);
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::Window, QColor(0x1F, 0x4E, 0x9A));
    bannerPalette.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(bannerPalette);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(14);
    banner->setFont(bold);
    banner->setMinimumHeight(34);
    root->addWidget(banner);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(10, 4, 10, 4);
    body->setSpacing(16);
    auto* left = new QVBoxLayout;
    // Rows close together: the dialog fits a 650-pixel screen with its buttons.
    auto* letters = new QFormLayout;
    letters->setVerticalSpacing(4);
    for (const char* name : {"eCabecalho", "eAba", "eCodigo", "eEmpresa", "eOrigem", "eFlag1",
                             "eFlag2", "eFlag3", "eFlag4", "eFlag5", "eFlag6", "eFlagAbc"}) {
        const QString objectName = QString::fromLatin1(name);
        letters->addRow(label(objectName), edit(objectName, &dialog));
    }
    left->addLayout(letters);
    auto* purchases = new QGroupBox(&dialog);
    purchases->setObjectName(QStringLiteral("GroupBox1"));
    auto* purchaseLayout = new QFormLayout(purchases);
    purchaseLayout->setVerticalSpacing(4);
    for (const char* name : {"eCompras1", "eCompras2", "eCompras3", "eObs"}) {
        const QString objectName = QString::fromLatin1(name);
        purchaseLayout->addRow(label(objectName), edit(objectName, purchases));
    }
    left->addWidget(purchases);
    left->addStretch();
    body->addLayout(left);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Rows of the grid: 0 the caption, 1 the rule, 2 to 7 the six prices, 8 the quantity, 9 the
    // table controls, 10 the clear button. Column 0 holds these labels, so price column c stands
    // at c + 1.
    grid->addWidget(new QLabel(QStringLiteral("Regra de Preços"), &dialog), 1, 0);
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Preço %1").arg(i + 1), &dialog), 2 + i, 0);
    grid->addWidget(new QLabel(QStringLiteral("Quantidade"), &dialog), 8, 0);
    grid->addWidget(new QLabel(QStringLiteral("Tabela S/N"), &dialog), 9, 0);
    // Each column is built from top to bottom before the next one. Tab follows the order of
    // creation by default, so it runs down a column too; building row by row would change that.
    for (int c = 0; c < 6; ++c) {
        const QString suffix = QString::fromLatin1(kGrid[c].suffix);
        const int column = c + 1;
        auto* caption = new QLabel(&dialog);
        caption->setObjectName(QStringLiteral("lblCol") + suffix);
        caption->setAlignment(Qt::AlignCenter);
        QFont captionFont = font;
        captionFont.setBold(true);
        caption->setFont(captionFont);
        grid->addWidget(caption, 0, column);
        auto* rule = new QComboBox(&dialog);
        rule->setObjectName(QStringLiteral("eRegra") + suffix);
        rule->setMinimumWidth(104);
        grid->addWidget(rule, 1, column);
        // For c = 2 and i = 3 this is e50Preco4, at row 2 + 3 = 5 and column 3.
        for (int i = 0; i < 6; ++i)
            grid->addWidget(
                edit(QString::fromLatin1(kGrid[c].prefix) + QStringLiteral("Preco%1").arg(i + 1),
                     &dialog),
                2 + i, column, Qt::AlignCenter);
        // Not every column needs a quantity: where the form has no such control, the cell stays
        // empty and the rows below keep their places.
        if (form.Find(QStringLiteral("eQuantidade") + suffix))
            grid->addWidget(edit(QStringLiteral("eQuantidade") + suffix, &dialog), 8, column,
                            Qt::AlignCenter);
        // The check box and its edit share one cell. Only the check box's control is looked up,
        // and it decides for both.
        if (form.Find(QStringLiteral("eEntraTabela") + suffix)) {
            auto* table = new QHBoxLayout;
            auto* check = new QCheckBox(&dialog);
            check->setObjectName(QStringLiteral("eEntraTabela") + suffix);
            table->addWidget(check);
            table->addWidget(edit(QStringLiteral("eEntraSaiTabela") + suffix, &dialog));
            grid->addLayout(table, 9, column, Qt::AlignCenter);
        }
        auto* clear = new QPushButton(&dialog);
        clear->setObjectName(QStringLiteral("btLimpar") + suffix);
        // Buttons in a dialog are auto-default unless told otherwise, and Enter on a focused one
        // would press it. Switched off here and for the cancel button, Enter goes to btOk.
        clear->setAutoDefault(false);
        grid->addWidget(clear, 10, column);
    }
    // The empty row 11 takes the spare height, so the rows above stay close together.
    grid->setRowStretch(11, 1);
    body->addLayout(grid, 1);
    root->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addStretch();
    auto* ok = new QPushButton(&dialog);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(&dialog);
    cancel->setObjectName(QStringLiteral("btCancelar"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Declared after the dialog and so destroyed before it: the binding is gone when the widgets
    // die. No key preview is passed. Widgets must be created above BindAll, or they stay unbound.
    FormBinding binding(form, dialog, errors, nullptr);
    binding.BindAll();
    bool confirmed = false;
    // No button is connected to accept or reject here; the model decides when to close and whether
    // as confirmed. The dialog is the connection's context, so the connection ends with it and the
    // form, which lives on, cannot call into these locals after the return.
    QObject::connect(&form, &FormModel::closeRequested, &dialog, [&](bool accepted) {
        confirmed = accepted;
        if (accepted)
            dialog.accept();
        else
            dialog.reject();
    });
    if (parent) {
        // The dialog has not been shown yet, so it needs its layout's size now for the centring to
        // use the right width and height.
        dialog.adjustSize();
        const QRect area = parent->window()->frameGeometry();
        QPoint at = area.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
        // Within the screen, its top edge first.
        if (const QScreen* shown = parent->screen()) {
            const QRect screen = shown->availableGeometry();
            // The inner min keeps the right edge on the screen, and the outer max then has the
            // last word for the left. On a screen from 0 to 1365, a dialog 800 wide wanted at 700
            // moves to 565; one 1400 wide would get -35 and is put at 0. The next line does the
            // same for the height, so the title bar stays in reach.
            at.setX(std::max(screen.left(), std::min(at.x(), screen.right() - dialog.width())));
            at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() - dialog.height())));
        }
        dialog.move(at);
    }
    // Esc and the close box close it as cancelled; only "Ok" confirms.
    if (dialog.exec() != QDialog::Accepted) return false;
    return confirmed;
}

}  // namespace quiravo
