#include "data/ProcessState.h"

namespace quiravo {

ProcessState& Process() {
    static ProcessState state;
    return state;
}

}  // namespace quiravo
