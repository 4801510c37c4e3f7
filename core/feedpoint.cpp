// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/feedpoint.h"

#include "core/conversion.h"
#include "core/dtf.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/settings.h"
#include "core/smithchart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvi {

namespace {

// A reflection Gamma against From seen against To, without dividing by 1 - Γ (0 for an open).
TFeedGamma Rereferenced(TFeedGamma Gamma, TFeedGamma From, TFeedGamma To) {
    const TFeedGamma a = From * (1.0 + Gamma);
    const TFeedGamma b = To * (1.0 - Gamma);
    return (a - b) / (a + b);
}

TFeedGamma Impedance(TFeedGamma Gamma) {
    return kReferenceOhms * (1.0 + Gamma) / (1.0 - Gamma);
}

std::string PercentText(double Share) {
    return FormatShortest(Share * 100.0) + " %";
}

TFeedCandidate Candidate(const TFeedLine& Line, TFeedGamma Port, TSign PortSign, double MHz) {
    TFeedCandidate c;
    c.PortSign = PortSign;
    c.Gamma = AntennaReflection(Line, Port, MHz);
    const TFeedGamma z = Impedance(c.Gamma);
    c.Rs = z.real();
    c.Xs = z.imag();
    // The response to the figures is smooth over their tolerances: its extremes lie at the corners.
    for (const double v : {-1.0, 1.0})
        for (const double l : {-1.0, 1.0}) {
            const TFeedGamma corner = Impedance(AntennaReflection(
                Line, Port, MHz, 1.0 + v * Line.VelocityTolerance, 1.0 + l * Line.LossTolerance));
            c.RsSpread = std::max(c.RsSpread, std::fabs(corner.real() - c.Rs));
            c.XsSpread = std::max(c.XsSpread, std::fabs(corner.imag() - c.Xs));
        }
    return c;
}

} // namespace

TFeedLine FigureFeedLine(double Metres, double VelocityFactor, double DbPer100mAt10MHz) {
    TFeedLine line;
    line.Cable = {{}, VelocityFactor, kReferenceOhms, {{kFeedLossReferenceMHz, DbPer100mAt10MHz}}};
    line.Metres = Metres;
    return line;
}

TFeedLine CableFeedLine(const TCable& Cable, double Metres) {
    TFeedLine line;
    line.Cable = Cable;
    line.Metres = Metres;
    return line;
}

std::string CheckFeedLine(const TFeedLine& Line) {
    if (!(Line.Metres > 0.0 && Line.Metres <= kMaxFeedLineMetres))
        return "The feed line's length must lie above 0 and at most " + FormatShortest(kMaxFeedLineMetres) +
               " m.";
    if (std::string refusal = CheckVelocityFactor(Line.Cable.VelocityFactor); !refusal.empty())
        return refusal;
    if (!(Line.Cable.Ohms > 0.0) || !std::isfinite(Line.Cable.Ohms))
        return "The feed line's impedance must lie above 0 ohms.";
    if (Line.Cable.Losses.empty()) return "The feed line has no loss figure.";
    for (const TCableLoss& l : Line.Cable.Losses)
        if (!(l.MHz > 0.0) || !(l.DbPer100m >= 0.0) || !std::isfinite(l.MHz) || !std::isfinite(l.DbPer100m))
            return "The feed line's loss must be 0 or more dB per 100 m at a frequency above 0.";
    for (const double t : {Line.VelocityTolerance, Line.LossTolerance})
        if (!(t >= 0.0 && t < kMaxFeedTolerance))
            return "A tolerance must lie from 0 below " + PercentText(kMaxFeedTolerance) + ".";
    return {};
}

std::optional<TFeedLine> ReadFeedLineOption(std::string_view Text, std::string& Refusal) {
    std::vector<double> values;
    while (true) {
        const size_t comma = Text.find(',');
        const std::optional<double> value = ReadDecimal(Text.substr(0, comma));
        if (!value) {
            Refusal = "--feedline: not M[,VF[,DB_PER_100M_AT_10MHZ]]: " + std::string(Text.substr(0, comma));
            return std::nullopt;
        }
        values.push_back(*value);
        if (comma == std::string_view::npos) break;
        Text.remove_prefix(comma + 1);
    }
    if (values.size() > 3) {
        Refusal = "--feedline: at most three figures, M[,VF[,DB_PER_100M_AT_10MHZ]].";
        return std::nullopt;
    }
    const double vf = values.size() >= 2 ? values[1] : kDefaultVelocityFactor;
    const double db = values.size() >= 3 ? values[2] : 0.0;
    TFeedLine line = FigureFeedLine(values[0], vf, db);
    if (std::string refusal = CheckFeedLine(line); !refusal.empty()) {
        Refusal = "--feedline: " + refusal;
        return std::nullopt;
    }
    return line;
}

std::string FeedLineText(const TFeedLine& Line) {
    const std::string name = Line.Cable.Name.empty() ? std::string("line") : Line.Cable.Name;
    return FormatShortest(Line.Metres) + " m of " + name + " (VF " +
           FormatShortest(Line.Cable.VelocityFactor) + " +/- " + PercentText(Line.VelocityTolerance) + "; " +
           FormatShortest(CableLossDbPer100m(Line.Cable, kFeedLossReferenceMHz)) + " dB/100 m at " +
           FormatShortest(kFeedLossReferenceMHz) + " MHz +/- " + PercentText(Line.LossTolerance) + "; " +
           FormatShortest(Line.Cable.Ohms) + " ohms)";
}

TFeedGamma AntennaReflection(const TFeedLine& Line, TFeedGamma Port, double MHz, double VelocityScale,
                             double LossScale) {
    const double hz = MHz * 1.0e6;
    const double ohms = Line.Cable.Ohms;
    const double omega = kTwoPi * hz;
    const double v = Line.Cable.VelocityFactor * VelocityScale * kSpeedOfLight;
    const double alpha = LossScale * CableLossDbPer100m(Line.Cable, MHz) / 100.0 / kDbPerNeper;
    const TFeedGamma series(2.0 * alpha * ohms, omega * ohms / v); // R + jωL per metre
    const TFeedGamma shunt(0.0, omega / (ohms * v));               // jωC per metre
    const TFeedGamma z0 = std::sqrt(series / shunt);
    const TFeedGamma gamma = std::sqrt(series * shunt);
    const TFeedGamma port(kReferenceOhms, 0.0);
    const TFeedGamma onLine = Rereferenced(Port, port, z0) * std::exp(2.0 * gamma * Line.Metres);
    return Rereferenced(onLine, z0, port);
}

std::vector<TFeedPoint> FeedPoints(const TFeedLine& Line, std::span<const TSignReading> Readings,
                                   std::span<const TToldSign> Signs) {
    std::vector<TFeedPoint> points(Readings.size());
    for (size_t i = 0; i < Readings.size(); ++i) {
        const TSignReading& r = Readings[i];
        TFeedPoint& p = points[i];
        p.FrequencyMHz = r.FrequencyMHz;
        if (PointKind(r.FrequencyMHz, r.Magnitude) != TPointKind::Load) continue;
        const TToldSign told = i < Signs.size() ? Signs[i] : TToldSign{};
        p.Grade = told.Grade;
        if (told.Grade != TSignGrade::Unknown) {
            p.Candidates[0] =
                Candidate(Line, SignedGamma(r.Magnitude, r.AngleDeg, told.Sign), told.Sign, r.FrequencyMHz);
            p.Count = 1;
        } else {
            for (const TSign s : {TSign::Positive, TSign::Negative})
                p.Candidates[p.Count++] =
                    Candidate(Line, SignedGamma(r.Magnitude, r.AngleDeg, s), s, r.FrequencyMHz);
        }
    }
    return points;
}

TVNAEntry FeedEntry(const TFeedPoint& Point, const TVNAEntry& Port) {
    // A point that measured no load stays what it read.
    if (Point.Count == 0) return Port;
    TVNAEntry e;
    e.FADCMagnitude = Port.FADCMagnitude;
    e.FADCAngle = Port.FADCAngle;
    e.FFrequency = Port.FFrequency;
    if (Point.Count == 2) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        for (double TVNAEntry::*v : {&TVNAEntry::FMagnitude, &TVNAEntry::FAngle, &TVNAEntry::FSWR,
                                     &TVNAEntry::FReturnLoss, &TVNAEntry::FXs, &TVNAEntry::FRs,
                                     &TVNAEntry::FZ, &TVNAEntry::FL, &TVNAEntry::FC, &TVNAEntry::FQ})
            e.*v = none;
        return e;
    }
    const TFeedGamma g = Point.Candidates[0].Gamma;
    DeriveFromReflection(e, std::abs(g), std::fabs(std::arg(g)) * kDegPerRad, Port.FFrequency);
    e.FReturnLoss = ReturnLossFromMagnitude(e.FMagnitude);
    return e;
}

TToldSign FeedSign(const TFeedPoint& Point) {
    if (Point.Count != 1) return {};
    const TFeedGamma g = Point.Candidates[0].Gamma;
    return {g.imag() < 0.0 ? TSign::Negative : TSign::Positive, Point.Grade, 0.0};
}

std::string FeedCandidateText(const TFeedCandidate& Candidate) {
    return FormatReadout(Candidate.Rs, 2) + " \u00B1 " + FormatReadout(Candidate.RsSpread, 2) +
           (Candidate.Xs < 0.0 ? " \u2212 j" : " + j") + FormatReadout(std::fabs(Candidate.Xs), 2) +
           " \u00B1 " + FormatReadout(Candidate.XsSpread, 2) + " \u03A9";
}

std::string FeedPointText(const TFeedPoint& Point) {
    std::string text = FormatReadout(Point.FrequencyMHz, 3) + " MHz at the antenna: ";
    if (Point.Count == 0) return text + "not a load at the port";
    if (Point.Count == 1)
        return text + FeedCandidateText(Point.Candidates[0]) + ", " + std::string(SignGradeWord(Point.Grade));
    return text + FeedCandidateText(Point.Candidates[0]) + " if X at the port is positive, " +
           FeedCandidateText(Point.Candidates[1]) + " if negative: sign unknown";
}

} // namespace orvi
