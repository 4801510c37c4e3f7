// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/request.h"

#include <charconv>
#include <optional>

namespace orvi::sim {

namespace {

// Plain decimal, optional leading minus, nothing else.
std::optional<int64_t> ParseNumber(const std::string& Line) {
    if (Line.empty() || Line.size() > 19) return std::nullopt;
    int64_t value = 0;
    const char* first = Line.data();
    const char* last = Line.data() + Line.size();
    if (*first == '+') return std::nullopt;
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return value;
}

} // namespace

double PointHz(const TSweepRequest& Request, int32_t I, double ClockHz) {
    return WordToHz(Request.StartWord + static_cast<int64_t>(I) * Request.StepWord, ClockHz);
}

std::vector<uint8_t> BuildReply(const TSweepRequest& Request, const TLoad& Load, double ClockHz, double CalRL,
                                TBridge Bridge, uint64_t Seed, uint64_t Sweep) {
    const int32_t steps = Request.Steps > 0 ? Request.Steps : 0;
    std::vector<uint8_t> out(static_cast<std::size_t>(steps) * 4);
    for (int32_t i = 0; i < steps; ++i) {
        const double hz = PointHz(Request, i, ClockHz);
        const TNoiseKey noise{Seed, Sweep, static_cast<uint64_t>(i)};
        EncodeSample(BridgeWords(LoadReflection(Load, hz), hz, Bridge, noise, CalRL),
                     out.data() + static_cast<std::size_t>(i) * 4);
    }
    return out;
}

void TRequestParser::Reset() {
    FState = TState::Idle;
    FRequest = {};
    FLine.clear();
    FOverlong = false;
}

void TRequestParser::Feed(std::span<const uint8_t> Bytes, std::vector<TSweepRequest>& Out) {
    for (const uint8_t b : Bytes) {
        if (b == '\n') continue;
        if (b == '\r') {
            if (!FLine.empty() || FOverlong) Line(Out);
            FLine.clear();
            FOverlong = false;
            continue;
        }
        if (FLine.size() < kMaxLine)
            FLine.push_back(static_cast<char>(b));
        else
            FOverlong = true;
    }
}

void TRequestParser::Line(std::vector<TSweepRequest>& Out) {
    const std::optional<int64_t> value = FOverlong ? std::nullopt : ParseNumber(FLine);
    switch (FState) {
    case TState::Idle:
        break;
    case TState::StartWord:
        if (value) {
            FRequest.StartWord = *value;
            FState = TState::Steps;
            return;
        }
        break;
    case TState::Steps:
        if (value && *value >= 1 && *value <= kMaxSteps) {
            FRequest.Steps = static_cast<int32_t>(*value);
            FState = TState::StepWord;
            return;
        }
        break;
    case TState::StepWord:
        if (value) {
            FRequest.StepWord = *value;
            Out.push_back(FRequest);
            FState = TState::Idle;
            FRequest = {};
            return;
        }
        break;
    }
    // Not part of a request where it stands: start over, and let a "0" begin the next one.
    FRequest = {};
    FState = (!FOverlong && FLine == "0") ? TState::StartWord : TState::Idle;
}

} // namespace orvi::sim
