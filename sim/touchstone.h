// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/load.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvi::sim {

// A one-port Touchstone 1.1 file read as a load: the table at 50 ohms, or the refusal. Line is the
// 1-based line that is wrong (0 when the file as a whole is), and Message says what is wrong, naming
// that line. Any frequency unit, S, Z or Y parameters in MA, DB or RI, and the reference resistance
// of the option line; the phase keeps its sign.
struct TTouchstoneRead {
    std::optional<TLoadTable> Table;
    int Line = 0;
    std::string Message;
};

TTouchstoneRead ReadTouchstoneLoad(std::string_view Text);

} // namespace orvi::sim
