// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/portlist.h"

#include <string>
#include <vector>

// The serial ports the system lists (Windows: the registry's; elsewhere Qt's list), a USB serial chip
// marked as the Windows device names mark it, and each port's USB serial number in Serials (empty for
// none).
std::vector<orvi::PortRecord> SystemPortRecords(std::vector<std::string>& Serials);
