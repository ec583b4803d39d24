#include "plugin/HostNotify.h"

#include <dlfcn.h>

namespace quiravo {

void NotifyHostLibOpen(std::int32_t libraryId) noexcept {
    try {
        // The main program's own symbols: on Linux the executable is loaded already and a
        // position-independent executable cannot be opened a second time by path.
        void* host = dlopen(nullptr, RTLD_NOW);
        if (!host) return;
        using SetLibOpenFn = void (*)(std::int32_t);
        if (auto fn = reinterpret_cast<SetLibOpenFn>(dlsym(host, "SetLibOpen"))) fn(libraryId);
        dlclose(host);
    } catch (...) {
    }
}

}  // namespace quiravo
