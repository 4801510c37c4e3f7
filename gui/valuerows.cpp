// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuerows.h"

#include "core/calibration.h"
#include "plaintext.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/session.h"

#include <QLabel>
#include <QStringList>
#include <utility>

namespace {

// Value label columns, in the order of orvi::TValueColumn: key, left, width.
struct TColumn {
    const char* Key;
    int Left;
    int Width;
};
// The R.L. cell is wide enough for the stated uncertainty beside the value ("26.1±0.8"): the SWR sits
// further left, in the gap after the frequency, and the R.L. reaches into the gap before the phase.
constexpr TColumn kColumns[orvi::vcCount] = {
    {"F", 72, 62},   {"SWR", 134, 36}, {"RL", 176, 44}, {"Phase", 222, 34}, {"Z", 262, 38},
    {"Rs", 306, 38}, {"Xs", 350, 38},  {"L", 394, 43},  {"C", 438, 43},     {"Q", 482, 38}};

// Uncertainty: the stated uncertainty of each point's R.L., empty when the sweep is not corrected.
void ShowRow(const std::array<QLabel*, orvi::vcCount>& Labels, const TVNAList& List, int32_t Index,
             const std::vector<double>& Uncertainty) {
    if (Index < 0 || Index >= List.Count()) {
        for (QLabel* label : Labels)
            label->clear();
        return;
    }
    // A text wider than its cell would be cut at the left, where its leading digits are; the R.L. cell
    // holds its stated uncertainty too.
    const std::string rlTail = static_cast<size_t>(Index) < Uncertainty.size()
                                   ? orvi::UncertaintyCell(Uncertainty[static_cast<size_t>(Index)])
                                   : std::string();
    orvi::TRowTexts texts =
        orvi::FormatValueRow(*List.Get(Index), [&](orvi::TValueColumn Column, const std::string& Text) {
            const QLabel* label = Labels[static_cast<size_t>(Column)];
            const std::string shown = Column == orvi::vcRL ? Text + rlTail : Text;
            return label->fontMetrics().horizontalAdvance(QString::fromStdString(shown)) <=
                   label->contentsRect().width();
        });
    texts[orvi::vcRL] += rlTail;
    for (size_t c = 0; c < Labels.size(); ++c)
        Labels[c]->setText(QString::fromUtf8(texts[c].data(), static_cast<qsizetype>(texts[c].size())));
}

} // namespace

TValueRows::TValueRows(QWidget& Frame) {
    const std::pair<TRow*, const char*> rows[3] = {
        {&lowswr_, "lowswr_"}, {&marker1_, "marker1_"}, {&marker2_, "marker2_"}};
    const int rowTop[3] = {32, 51, 70};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < orvi::vcCount; ++c) {
            auto* label = NewPlainLabel(&Frame);
            label->setObjectName(QString::fromLatin1(rows[r].second) + QString::fromLatin1(kColumns[c].Key));
            label->setGeometry(kColumns[c].Left, rowTop[r], kColumns[c].Width, 13);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            (*rows[r].first)[static_cast<size_t>(c)] = label;
        }
    }
}

void TValueRows::Show(const TSession& Session) {
    const TVNAList& points = Session.ShownPoints();
    const TMarkerSet& markers = Session.Markers();
    // The stated uncertainty is of the R.L. at the port, not of the antenna's.
    static const std::vector<double> none;
    const std::vector<double>& uncertainty = Session.FeedLine() ? none : Session.Measurement().Uncertainty();
    ShowRow(lowswr_, points, Session.LowSWRIndex(), uncertainty);
    ShowRow(marker1_, points, markers.Index(1), uncertainty);
    ShowRow(marker2_, points, markers.Index(2), uncertainty);
    // With a feed line, the antennas of the row's point with the tolerances' spread; then the
    // reference's values at the markers.
    const std::vector<orvi::TFeedPoint>& feed = Session.FeedPoints();
    const auto antenna = [&](int32_t Index) {
        return Index >= 0 && static_cast<size_t>(Index) < feed.size()
                   ? QString::fromStdString(orvi::FeedPointText(feed[static_cast<size_t>(Index)]))
                   : QString();
    };
    const auto hint = [&](int Which) {
        const orvi::TMarkerPos& m = markers.Marker(Which);
        const QString reference = m.Index < 0 ? QString() : Session.Reference().TextAt(m.FreqMHz);
        const QString at = antenna(markers.Index(Which));
        QStringList lines;
        for (const QString& line : {at, reference})
            if (!line.isEmpty()) lines << line;
        // Under the reference's, those of the other memories shown.
        for (int s = 1; s < orvi::kMaxMemories && m.Index >= 0; ++s)
            if (const auto& memory = Session.Memories().At(s); memory && memory->Shown)
                lines << Session.Memories().TextAt(s, m.FreqMHz);
        return lines.join(QLatin1Char('\n'));
    };
    const QString first = hint(1);
    const QString second = hint(2);
    const QString low = antenna(Session.LowSWRIndex());
    for (QLabel* label : marker1_)
        label->setToolTip(PlainToolTip(first));
    for (QLabel* label : marker2_)
        label->setToolTip(PlainToolTip(second));
    for (QLabel* label : lowswr_)
        label->setToolTip(PlainToolTip(low));
}
