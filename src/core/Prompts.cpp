#include "core/Prompts.h"

namespace quiravo {

Prompts::~Prompts() = default;

}  // namespace quiravo
