// Tells the host that the library is open, through the host executable's "SetLibOpen".
#pragma once

#include <cstdint>

namespace quiravo {

// Looks "SetLibOpen" up in the host's executable and calls it with the id. A host without
// the export simply gets no call; nothing here ever reports an error.
void NotifyHostLibOpen(std::int32_t libraryId) noexcept;

}  // namespace quiravo
