// Split modes: A (shortest units), B (middle), C (longest, as analysed).
#pragma once

#include <cstdint>

namespace varezuzad::analysis {

enum class SplitMode : uint8_t { A = 0, B = 1, C = 2 };

}  // namespace varezuzad::analysis
