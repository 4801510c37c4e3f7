// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweepstatus.h"

#include "core/replycheck.h"

namespace orvi {

namespace {

std::string Count(uint64_t N, const char* One, const char* Many) {
    return std::to_string(N) + " " + (N == 1 ? One : Many);
}

std::string Sweeping(const TSweepProgress& P, const std::string& Port) {
    std::string text = "on " + Port + " (" + Count(P.Sweeps, "sweep", "sweeps");
    if (P.Retries > 0) text += ", " + Count(P.Retries, "retry", "retries");
    if (P.EchoSkipped) text += ", request echo skipped";
    text += ")";
    // The warning first: where the line is too narrow, its end is cut off.
    if (P.SuspectSamples > 0)
        return std::to_string(P.SuspectSamples) + " of " + std::to_string(P.SuspectOf) +
               " samples out of range in the sweep shown; sweeping " + text;
    return "Sweeping " + text;
}

} // namespace

std::string SweepFaultText(const TSweepProgress& P, const std::string& Port) {
    if (!P.Requesting) return {};
    if (P.UnquietMs >= kQuietLimitMs)
        return "The line does not go quiet: the device on " + Port +
               " keeps sending without being asked. Is the right port selected?";
    if (P.UnwrittenMs >= kSilenceReportMs)
        return "The device on " + Port + " takes no request: nothing could be written for " +
               std::to_string(P.UnwrittenMs / 1000) + " s";
    if ((P.Awaiting || P.Unanswered > 0) && P.SilentMs >= kSilenceReportMs) {
        const std::string seconds = std::to_string(P.SilentMs / 1000);
        if (P.Received == 0) {
            std::string text = "No answer from the instrument for " + seconds + " s";
            if (P.Unanswered == 1) text += "; asked again once";
            if (P.Unanswered > 1) text += "; asked again " + std::to_string(P.Unanswered) + " times";
            return text;
        }
        return "Reply incomplete: " + std::to_string(P.Received) + " of " + std::to_string(P.Expected) +
               " bytes, nothing more for " + seconds + " s";
    }
    switch (P.Problem) {
    case TLineProblem::Foreign:
        return "The reply does not look like the instrument's data (" + std::to_string(P.OutOfRange) +
               " of " + std::to_string(P.Samples) + " samples out of range): is the right port selected?";
    case TLineProblem::Surplus:
        return "The instrument sent " + Count(P.Surplus, "byte", "bytes") + " more than asked for";
    case TLineProblem::Incomplete:
    case TLineProblem::None:
        break;
    }
    return {};
}

std::string SweepStatusText(const TSweepProgress& P, const std::string& Port) {
    if (!P.Requesting) return "Opening " + Port + "\u2026";
    if (std::string fault = SweepFaultText(P, Port); !fault.empty()) return fault;
    // A reply asked again is no fault: the sweeps shown are whole.
    if (P.Problem == TLineProblem::Incomplete)
        return "Reply incomplete: " + std::to_string(P.ShortOf) + " of " + std::to_string(P.ShortWant) +
               " bytes; asked again (" + Count(P.Retries, "retry", "retries") + ")";
    return Sweeping(P, Port);
}

} // namespace orvi
