#pragma once

#include "device_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace device {

// A 1-based character position; 0 means not found.
using TextPosition = std::int16_t;

// Finds each relay's name and state in the module's state document by plain forward text search.
// Call scanName(N) then scanState() for N = 1 … 16 and stop at the first nullopt; a failed scanner
// is not used again. The document must outlive the scanner.
class StateScanner {
public:
    explicit StateScanner(std::u32string_view sourceString);

    [[nodiscard]] std::optional<std::u32string> scanName(RelayIndex relay);
    [[nodiscard]] std::optional<std::int16_t> scanState();

private:
    std::u32string_view sourceString_;
    TextPosition cursor_ = 1;
    TextPosition nameStart_ = 0;
};

} // namespace device
