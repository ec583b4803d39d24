// State shared by every window of the loaded library, one copy per process.
#pragma once

#include <QString>
#include <cstdint>

namespace quiravo {

struct ProcessState {
    std::int32_t LibraryId = 0;
    QString MainDatabasePath;
    QString CurrentStoreName;
    bool BicycleStore = false;
    bool CanCalc50000 = false;
    bool BatchActive = false;
    bool BatchCalculation = false;
};

ProcessState& Process();

}  // namespace quiravo
