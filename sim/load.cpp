// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/load.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace orvi::sim {

namespace {

bool Finite(TComplex V) {
    return std::isfinite(V.real()) && std::isfinite(V.imag());
}

template <class... F> struct TOverload : F... { using F::operator()...; };
// Spelled out for compilers without the aggregate deduction of C++20 (clang before 17).
template <class... F> TOverload(F...) -> TOverload<F...>;

} // namespace

TLoadTable::TLoadTable(std::vector<TLoadPoint> Points) {
    if (Points.empty()) throw std::invalid_argument("a load table needs at least one point");
    for (std::size_t i = 0; i < Points.size(); ++i) {
        if (!std::isfinite(Points[i].Hz) || !Finite(Points[i].Gamma))
            throw std::invalid_argument("a load table's points must be finite");
        if (i > 0 && !(Points[i].Hz > Points[i - 1].Hz))
            throw std::invalid_argument("a load table's frequencies must rise");
    }
    FPoints = std::make_shared<const std::vector<TLoadPoint>>(std::move(Points));
}

TComplex TLoadTable::At(double Hz) const {
    const std::vector<TLoadPoint>& p = *FPoints;
    if (!(Hz > p.front().Hz)) return p.front().Gamma; // NaN too: the first point
    if (Hz >= p.back().Hz) return p.back().Gamma;
    // The first point above Hz, and the one before it.
    const auto above =
        std::upper_bound(p.begin(), p.end(), Hz, [](double F, const TLoadPoint& P) { return F < P.Hz; });
    const TLoadPoint& a = *(above - 1);
    const TLoadPoint& b = *above;
    const double t = (Hz - a.Hz) / (b.Hz - a.Hz);
    return a.Gamma + t * (b.Gamma - a.Gamma);
}

TComplex LoadReflection(const TLoad& Load, double Hz) {
    return std::visit(TOverload{[Hz](TLoadModel M) { return Reflection(M, Hz); },
                                [](const TImpedance& Z) { return ReflectionFromImpedance(Z.Ohms); },
                                [Hz](const TLoadTable& T) { return T.At(Hz); },
                                [Hz](const TFeedLine& L) { return FeedLineReflection(L, Hz); }},
                      Load);
}

std::string LoadText(const TLoad& Load) {
    std::ostringstream out;
    out.precision(15);
    std::visit(TOverload{[&](TLoadModel M) { out << ModelName(M); },
                         [&](const TImpedance& Z) {
                             out << Z.Ohms.real() << (Z.Ohms.imag() < 0 ? "-j" : "+j")
                                 << std::fabs(Z.Ohms.imag()) << " ohms";
                         },
                         [&](const TLoadTable& T) {
                             out << "table of " << T.Points().size() << " points, " << T.Points().front().Hz
                                 << ".." << T.Points().back().Hz << " Hz";
                         },
                         [&](const TFeedLine& L) { out << FeedLineText(L); }},
               Load);
    return out.str();
}

} // namespace orvi::sim
