// quiravo calc: one calculation case from JSON, run through the same sheet and engine as
// the window, printed back as JSON. Support staff use it to reproduce a calculation
// outside the ERP.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace quiravo {

struct CalcResult {
    int exitCode = 0;   // 0 done, 2 invalid input
    QByteArray output;  // the JSON result (exit code 0)
    QString error;      // the message for stderr (exit code 2)
};

CalcResult RunCalc(const QByteArray& input);

class TFormPrincipal;
// Every value cell of the sheet: {"text", "value", "locked", "enabled"} by name.
QJsonObject SheetFieldsToJson(TFormPrincipal& window);

}  // namespace quiravo
