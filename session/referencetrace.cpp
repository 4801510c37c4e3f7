// SPDX-License-Identifier: GPL-3.0-or-later
#include "referencetrace.h"

#include "core/numtext.h"
#include "core/readouts.h"
#include "core/reference.h"
#include "core/referencevalues.h"
#include "core/sweepexport.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>

namespace {

QString Str(const std::string& S) {
    return QString::fromStdString(S);
}

} // namespace

TReferenceTrace::TOutcome TReferenceTrace::Store(const TVNAList& Points) {
    if (Points.Count() == 0)
        return {QStringLiteral("There is no sweep on screen to store as the reference."), {}, {}};
    FPoints = orvi::CopyPoints(Points);
    FSigns.clear();
    // A sweep from a higher start to a lower end is kept ascending, as a read file is.
    if (FPoints.front().FFrequency > FPoints.back().FFrequency) std::reverse(FPoints.begin(), FPoints.end());
    FName = QStringLiteral("stored %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    emit Changed();
    return {};
}

TReferenceTrace::TOutcome TReferenceTrace::Open(const QString& Path) {
    const QString name = QDir::toNativeSeparators(Path);
    orvi::TReferenceRead read = orvi::ReadSweepFile(Path.toStdString());
    if (!read.Trace)
        return {
            QStringLiteral("The reference \"%1\" was not opened.\n%2").arg(name, Str(read.Message)), {}, {}};
    FPoints = std::move(read.Trace->Points);
    FSigns = std::move(read.Trace->Signs);
    FName = QFileInfo(Path).fileName();
    emit Changed();
    const QString warning =
        read.Trace->Warning.empty()
            ? QString()
            : QStringLiteral("The reference \"%1\": %2").arg(name, Str(read.Trace->Warning));
    return {{}, warning, Str(read.Trace->Note)};
}

void TReferenceTrace::Clear() {
    FPoints.clear();
    FSigns.clear();
    FName.clear();
    emit Changed();
}

void TReferenceTrace::Keep(std::vector<TVNAEntry> Points, std::vector<orvi::TToldSign> Signs,
                           const QString& Name) {
    FPoints = std::move(Points);
    FSigns = std::move(Signs);
    FName = Name;
    emit Changed();
}

QString TReferenceTrace::Summary() const {
    if (FPoints.empty()) return {};
    return QStringLiteral("%1 points, %2\u2013%3 MHz")
        .arg(FPoints.size())
        .arg(Str(orvi::FormatDecimal(FPoints.front().FFrequency, 3)),
             Str(orvi::FormatDecimal(FPoints.back().FFrequency, 3)));
}

QString TReferenceTrace::TextAt(double FreqMHz) const {
    if (FPoints.empty()) return {};
    const std::optional<orvi::TReferenceValue> v = orvi::ReferenceAt(FPoints, FreqMHz);
    if (!v)
        return QStringLiteral("The reference does not reach %1 MHz.").arg(Str(orvi::FormatFixed(FreqMHz, 3)));
    return QStringLiteral("Reference at %1 MHz: SWR %2, |Z| %3 ohms")
        .arg(Str(orvi::FormatReadout(v->FreqMHz, 3)), Str(orvi::FormatReadout(v->SWR, 2)),
             Str(orvi::FormatReadout(v->Z, 2)));
}
