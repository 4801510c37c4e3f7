// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The line-mode receive buffer: a block that only grows, filled at FWritePtr, read from FReadPtr,
// scanned for line ends at FLineEndPtr. Stored bytes never move; the indices go back to 0 when a
// reader has taken everything. Guarded by the receive lock of its TVokCommThread.
class TVokCommBuffer {
public:
    TVokCommBuffer() = default;
    TVokCommBuffer(const TVokCommBuffer&) = delete;
    TVokCommBuffer& operator=(const TVokCommBuffer&) = delete;

    // Enlarges the block by Len bytes, keeping its contents.
    void Grow(std::uint32_t Len);
    // Copies up to Len stored bytes from the read position and moves it on; returns how many. An
    // emptied buffer starts again at 0.
    std::uint32_t Take(void* Dest, std::uint32_t Len);

    std::uint32_t Size() const { return FRcvdSize; }
    std::uint32_t Room() const { return FRcvdSize - static_cast<std::uint32_t>(FWritePtr); }
    std::int32_t ReadPtr() const { return FReadPtr; }
    std::int32_t WritePtr() const { return FWritePtr; }
    std::int32_t LineEndPtr() const { return FLineEndPtr; }

private:
    friend class TVokCommThread;
    friend class TVokComPort;

    std::vector<unsigned char> FRcvd;
    std::uint32_t FRcvdSize = 0;
    std::int32_t FReadPtr = 0;
    std::int32_t FWritePtr = 0;
    std::int32_t FLineEndPtr = 0;
};
