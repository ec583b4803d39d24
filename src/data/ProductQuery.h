// The one statement that brings a product into the sheet: the typed code's own row (its
// prices, costs, expenses and CAT, its calculation record's dollar quotes) joined to its
// reference product (name, classification, sale taxes, purchase dollar rates), the
// reference product's flags, minimum prices and promotion-group rows.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace quiravo {

class Connection;

struct ProductRow {
    int referenceCode = 0;
    QString name, tipo, cor, classe, filo, fabricante, cstIcms, cstPis;
    int classId = 0;
    int embalagem = 0;
    int quant1 = 0;
    bool embalagemNull = true, quant1Null = true;
    double dolarEntrada = 0, dolarEntradaCalculado = 0;
    std::optional<double> estoque;
    int origem = 0;
    bool origemNull = true;
    double veldra[6] = {};
    double caldrea[4] = {};
    double custoFilial = 0, despesa = 0, custoSaida = 0;
    double cat = 100;  // 100 when null or 0
    double ipiSaida = 0, pisSaida = 0, cofinsSaida = 0;
    QString calcAuto;  // "SIM" when null
    int flags[6] = {};
    QString flagAbc;
    double dolaNegociado = 0, dolaCalculado = 0, dolaPago = 0, dolaRecalculado = 0;
    std::optional<QDate> dtNegociado, dtCalculado, dtPago, dtRecalculado;
    QString linkedGroups[5];  // cod50 .. cod90, empty when there is none
    double minimumCash = 0, minimumOthers = 0;
};

// nullopt when the code does not exist, or its reference product does not.
std::optional<ProductRow> QueryProduct(Connection& connection, int code);

// The statement itself, for the benchmark's bare floor.
const QString& ProductQuerySql();

}  // namespace quiravo
