// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readfile.h"

namespace orvi {

std::string ByteSizeText(size_t Bytes) {
    constexpr size_t kKiB = 1024;
    if (Bytes >= kKiB * kKiB && Bytes % (kKiB * kKiB) == 0)
        return std::to_string(Bytes / kKiB / kKiB) + " MiB";
    if (Bytes >= kKiB && Bytes % kKiB == 0) return std::to_string(Bytes / kKiB) + " KiB";
    return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
}

} // namespace orvi
