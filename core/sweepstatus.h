// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The status line while sweeping, from a snapshot of the sweep thread. Widget-free.
namespace orvi {

// What was wrong with the latest reply; cleared when a sweep is shown.
enum class TLineProblem {
    None,
    Foreign,    // the reply did not look like the instrument's data
    Surplus,    // bytes kept coming after the reply
    Incomplete, // the reply stopped short and was asked again
};

struct TSweepProgress {
    bool Requesting = false; // the port is open and requests are being sent
    bool Awaiting = false;   // a request is out and its reply not yet complete
    uint32_t Received = 0;   // bytes of the reply in flight
    uint32_t Expected = 0;
    int64_t SilentMs = 0;     // while awaiting, or while unanswered: since the first unanswered request
                              // went out or the last byte came
    uint32_t Unanswered = 0;  // requests sent again since anything last came back
    int64_t UnwrittenMs = 0;  // while writing a request: since the device last took a byte of it
    int64_t UnquietMs = 0;    // while waiting for a quiet line before a request: how long so far
    uint64_t Sweeps = 0;      // sweeps shown in this run
    uint32_t Retries = 0;     // incomplete replies asked again in this run
    bool EchoSkipped = false; // the device echoes the request; the echo is skipped

    TLineProblem Problem = TLineProblem::None;
    int32_t Samples = 0;        // Foreign: of the rejected reply
    int32_t OutOfRange = 0;     // Foreign: of the rejected reply
    uint32_t Surplus = 0;       // Surplus: bytes after the reply, counted until the line went quiet
    uint32_t ShortOf = 0;       // Incomplete: bytes the dropped reply had
    uint32_t ShortWant = 0;     // Incomplete: bytes it should have had
    int32_t SuspectSamples = 0; // out-of-range samples of the last sweep shown (within tolerance)
    int32_t SuspectOf = 0;      // its sample count
};

// The text for the status line; Port names the port being swept.
std::string SweepStatusText(const TSweepProgress& Progress, const std::string& Port);

// The status line's text while no sweep can come: no answer, no request written, a line that never
// goes quiet, a reply that is not the instrument's or one with bytes after it. Empty while sweeps
// come (also while a short reply is asked again, or the port is still opening).
std::string SweepFaultText(const TSweepProgress& Progress, const std::string& Port);

} // namespace orvi
