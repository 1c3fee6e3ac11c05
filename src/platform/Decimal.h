// Numbers typed by people or stored as text, read the way atoi reads them.
#pragma once

#include <string_view>

namespace tarvelon::platform {

// Leading blanks, an optional sign, then the digits up to the first other
// character; no digits read as 0. Saturates at ±10^12, far beyond every limit
// a caller checks, instead of overflowing.
long long ReadDecimal(std::string_view text);

} // namespace tarvelon::platform
