#include "core/request.h"

#include "core/numtext.h"

namespace orvi {

TRequestWords RequestWords(int32_t Start, int32_t End, int32_t Steps, double DDSStep) {
    const auto span = static_cast<double>(static_cast<int64_t>(End) - Start);
    return {Round(Start * DDSStep), Round(span * DDSStep / Steps)};
}

} // namespace orvi
