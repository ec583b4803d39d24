// quiravo batch: the batch list without its window, built as manual insertion or
// "Abrir" builds it, printed as JSON and optionally written as a list file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quiravo {

struct BatchResult {
    int exitCode = 0;   // 0 built, 1 a list file could not be read or written, 2 bad options,
                        // 3 the database could not be reached or failed (a code that is not
                        // found is a box, not a failure)
    QByteArray output;  // the JSON object (empty for exit code 2)
    QString error;
};

// args: the words after "batch". The password comes from ISC_PASSWORD only.
BatchResult RunBatch(const QStringList& args);
// The command line's entry: prints the result and returns the exit code.
int BatchMain(const QStringList& args);

}  // namespace quiravo
