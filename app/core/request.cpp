#include "core/request.h"

#include "core/numtext.h"

namespace orvi {

TRequestWords RequestWords(int32_t Start, int32_t End, int32_t Steps, double DDSStep) {
    const auto span = static_cast<double>(static_cast<int64_t>(End) - Start);
    return {Round(Start * DDSStep), Round(span * DDSStep / Steps)};
}

std::string RequestText(int32_t Start, int32_t End, int32_t Steps, double DDSStep) {
    const TRequestWords w = RequestWords(Start, End, Steps, DDSStep);
    return "0\r" + std::to_string(w.Start) + "\r" + std::to_string(Steps) + "\r" + std::to_string(w.Step) + "\r";
}

} // namespace orvi
