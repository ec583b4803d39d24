// quiravo show: loads one product at one store without the window, through the same
// behaviour, and prints the window as it stands afterwards: every control, the boxes shown,
// the sheet, the labels the load fills and the product context.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quiravo {

struct ShowOptions {
    QString hostDir;  // the folder holding "dbconfig.ini", standing for the host's folder
    QString store;
    int code = 0;
    QString userName;
    QString password;
    bool generalFooter = false;  // then "Rodapé Geral", as the button runs it
    QStringList controls;        // print only these controls; empty: all of them
};

// What show adds after the load: "Preços na rede" (the product at every store) and the
// sales chart written as PNG.
struct ShowExtras {
    bool chainPrices = false;
    QString salesChart;
};

// quiravo price: the same load, then the values a clerk would type, then "Gravar (F5)".
struct PriceOptions {
    ShowOptions show;
    std::optional<double> cash;                 // VlCalculado1: derives the ladder
    QList<std::pair<QString, QString>> fields;  // other cells and the group quantities
    bool yes = false;                           // answer questions "yes"
    bool dryRun = false;                        // print the save's plan, write nothing
    ShowExtras extras;                          // show only: --chain-prices, --sales-chart
};

struct ShowResult {
    // 0 done, 1 not loaded or not saved (the message says why), 2 invalid options, 3 a
    // database could not be reached or a statement failed.
    int exitCode = 0;
    QByteArray output;  // the JSON object (also for exit code 1)
    QString error;
};

struct SavePlan;
// A save's planned statements as `statements` prints them; a statement the save cannot
// make ends the list with its error.
QJsonArray PlanToJson(const SavePlan& plan);

ShowResult RunShow(const ShowOptions& options, const ShowExtras& extras = {});

// Exit code 1 when a message refused the save; the output also lists every statement.
ShowResult RunPrice(const PriceOptions& options);

class TFormPrincipal;
// Every control of the window's form, by name: kind, text as shown, value (a number, or a
// date as yyyy-mm-dd) where the control holds one, checked, items and index, enabled,
// visible, locked. `only` limits it to those names.
QJsonObject ControlsToJson(TFormPrincipal& window, const QStringList& only = {});

}  // namespace quiravo
