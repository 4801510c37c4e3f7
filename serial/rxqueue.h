// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

// The receive queue a platform layer keeps for itself: its event thread (or, polled, the owner)
// appends what the driver delivered, the owner takes it. A full queue stops the event thread from taking
// more, so taking from or emptying a full queue tells the caller to wake it. Every call is thread-safe.
class TRxQueue {
public:
    void SetLimit(std::size_t Limit) {
        std::lock_guard lock(FLock);
        FLimit = Limit;
    }

    // Empties the queue and counts a purge; true when it was full.
    bool Clear() {
        std::lock_guard lock(FLock);
        const bool wasFull = QueuedLocked() >= FLimit;
        FBytes.clear();
        FHead = 0;
        ++FPurges;
        return wasFull;
    }

    std::size_t Queued() const {
        std::lock_guard lock(FLock);
        return QueuedLocked();
    }
    std::size_t Room() const {
        std::lock_guard lock(FLock);
        const std::size_t queued = QueuedLocked();
        return queued < FLimit ? FLimit - queued : 0;
    }
    // How many purges so far: bytes read from the driver before a later purge must not be kept.
    std::uint64_t Purges() const {
        std::lock_guard lock(FLock);
        return FPurges;
    }

    // Appends only when no purge came after PurgesSeen; false when the bytes were dropped.
    bool AppendUnlessPurged(const unsigned char* Data, std::size_t Len, std::uint64_t PurgesSeen) {
        std::lock_guard lock(FLock);
        if (FPurges != PurgesSeen) return false;
        FBytes.insert(FBytes.end(), Data, Data + Len);
        return true;
    }

    // Takes up to Len bytes; WasFull tells whether the queue was full before.
    std::size_t Take(void* Data, std::size_t Len, bool& WasFull) {
        std::lock_guard lock(FLock);
        const std::size_t avail = QueuedLocked();
        const std::size_t n = std::min(Len, avail);
        WasFull = n > 0 && avail >= FLimit;
        if (n == 0) return 0;
        std::memcpy(Data, FBytes.data() + FHead, n);
        FHead += n;
        if (FHead == FBytes.size()) {
            FBytes.clear();
            FHead = 0;
        } else if (FHead >= kCompactAfter && FHead * 2 >= FBytes.size()) {
            // Taken bytes are dropped from the front once they are the larger part.
            FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<std::ptrdiff_t>(FHead));
            FHead = 0;
        }
        return n;
    }

private:
    static constexpr std::size_t kCompactAfter = 4096;
    std::size_t QueuedLocked() const { return FBytes.size() - FHead; }

    mutable std::mutex FLock;
    std::vector<unsigned char> FBytes;
    std::size_t FHead = 0;
    std::size_t FLimit = 0;
    std::uint64_t FPurges = 0;
};
