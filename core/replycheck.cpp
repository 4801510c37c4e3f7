// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/replycheck.h"

#include "core/conversion.h"

#include <algorithm>

namespace orvi {

int64_t TransferMs(uint32_t Bytes) {
    constexpr int64_t kBitsPerByte = 10;
    return (static_cast<int64_t>(Bytes) * kBitsPerByte * 1000 + kLineBitsPerSecond - 1) / kLineBitsPerSecond;
}

int64_t IncompleteAfterMs(uint32_t Expected) {
    return TransferMs(Expected) + kIncompleteMarginMs;
}

int64_t NoAnswerAfterMs(uint32_t Expected, uint32_t Unanswered, int64_t SlowestAnswerMs) {
    const int64_t first = std::max(IncompleteAfterMs(Expected), 2 * SlowestAnswerMs);
    return first << std::min(Unanswered, kNoAnswerDoublings);
}

int32_t CountOutOfRange(const uint8_t* Reply, int32_t Samples) {
    int32_t count = 0;
    for (int32_t i = 0; i < Samples; ++i) {
        const uint8_t* s = Reply + kBytesPerSample * static_cast<std::ptrdiff_t>(i);
        count += (s[kPhaseHighByte] | s[kMagnitudeHighByte]) > 3 ? 1 : 0;
    }
    return count;
}

int32_t OutOfRangeTolerance(int32_t Samples) {
    return Samples / 100;
}

TReplyCheck CheckReply(const uint8_t* Reply, int32_t Samples, uint32_t Surplus) {
    TReplyCheck check;
    check.OutOfRange = CountOutOfRange(Reply, Samples);
    if (check.OutOfRange > OutOfRangeTolerance(Samples))
        check.Verdict = TReplyVerdict::Foreign;
    else if (Surplus > 0)
        check.Verdict = TReplyVerdict::Surplus;
    else if (check.OutOfRange > 0)
        check.Verdict = TReplyVerdict::Suspect;
    return check;
}

} // namespace orvi
