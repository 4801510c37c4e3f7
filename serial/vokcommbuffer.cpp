// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/vokcommbuffer.h"

#include <cstring>

void TVokCommBuffer::Grow(std::uint32_t Len) {
    FRcvd.resize(static_cast<std::size_t>(FRcvdSize) + Len);
    FRcvdSize += Len;
}

std::uint32_t TVokCommBuffer::Take(void* Dest, std::uint32_t Len) {
    const auto stored = static_cast<std::uint32_t>(FWritePtr - FReadPtr);
    if (Len > stored) Len = stored;
    if (Len == 0) return 0;
    std::memcpy(Dest, FRcvd.data() + FReadPtr, Len);
    FReadPtr += static_cast<std::int32_t>(Len);
    if (FReadPtr >= FWritePtr) FReadPtr = FWritePtr = FLineEndPtr = 0;
    return Len;
}
