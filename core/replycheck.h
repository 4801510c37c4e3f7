// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Judging what came back for a sweep request before it is shown. The instrument's words are 10 bits
// wide, so the high byte of each word (bytes 4i+1 and 4i+3) is 0 to 3, and its reply is exactly
// steps x 4 bytes. Widget-free.
namespace orvi {

// The instrument's line: 115200 bit/s, 10 bits a byte (8 data bits, start and stop).
inline constexpr int32_t kLineBitsPerSecond = 115200;

// The line counts as quiet after this long without a byte: three times a USB serial chip's latency
// timer (16 ms), so that a reply still streaming is never taken for silence.
inline constexpr int64_t kQuietMs = 50;
// A wait for a quiet line that lasts longer than this is reported: the device sends on its own.
inline constexpr int64_t kQuietLimitMs = 2000;
// A reply that stopped short is asked again once nothing more has come for this long beyond the
// transfer time of the whole reply.
inline constexpr int64_t kIncompleteMarginMs = 1000;
// A request the device takes no byte of for this long ends the sweep.
inline constexpr int64_t kWriteStallMs = 2000;
// The status line calls a wait for the reply silence after this long.
inline constexpr int64_t kSilenceReportMs = 1000;
// A request that nothing came back for is sent again after a wait that doubles with every request
// sent again without answer, at most this many times.
inline constexpr uint32_t kNoAnswerDoublings = 4;

// Time Bytes take on the line, rounded up to whole ms.
int64_t TransferMs(uint32_t Bytes);
// Silence after which a reply still short of Expected bytes is dropped and asked again.
int64_t IncompleteAfterMs(uint32_t Expected);
// Silence after which a request that nothing at all came back for is sent again, when Unanswered
// requests have already been sent again without answer and the slowest first byte of this run came
// SlowestAnswerMs after its request: the incomplete reply's wait or twice that slowest answer, doubled
// for each unanswered request (so that an instrument slower than the first wait gets its time).
int64_t NoAnswerAfterMs(uint32_t Expected, uint32_t Unanswered, int64_t SlowestAnswerMs);

// Samples (4 bytes each) with a high byte above 3.
int32_t CountOutOfRange(const uint8_t* Reply, int32_t Samples);
// The most out-of-range samples a reply may hold and still be shown, with a warning: 1 % of the
// samples, rounded down, so none in a sweep of fewer than 100. A bit flipped on the line hits one
// sample; anything that is not the instrument's data (text, a shifted reply, noise) puts nearly every
// sample out of range.
int32_t OutOfRangeTolerance(int32_t Samples);

enum class TReplyVerdict {
    Good,    // shown
    Suspect, // shown, with the out-of-range samples named in the status line
    Foreign, // not shown: too many samples out of range
    Surplus, // not shown: bytes kept coming after the expected count
};

struct TReplyCheck {
    TReplyVerdict Verdict = TReplyVerdict::Good;
    int32_t OutOfRange = 0;
    bool Shown() const { return Verdict == TReplyVerdict::Good || Verdict == TReplyVerdict::Suspect; }
};

// Reply holds Samples x 4 bytes; Surplus is the count of bytes that came after them. Data that does
// not look like the instrument's is named as such even when a surplus came too: that is the more
// useful thing to tell.
TReplyCheck CheckReply(const uint8_t* Reply, int32_t Samples, uint32_t Surplus);

} // namespace orvi
