// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuerows.h"

#include "plaintext.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/session.h"

#include <QLabel>
#include <utility>

namespace {

// Value label columns, in the order of orvi::TValueColumn: key, left, width.
struct TColumn {
    const char* Key;
    int Left;
    int Width;
};
constexpr TColumn kColumns[orvi::vcCount] = {
    {"F", 72, 62},   {"SWR", 140, 36}, {"RL", 182, 34}, {"Phase", 222, 34}, {"Z", 262, 38},
    {"Rs", 306, 38}, {"Xs", 350, 38},  {"L", 394, 43},  {"C", 438, 43},     {"Q", 482, 38}};

void ShowRow(const std::array<QLabel*, orvi::vcCount>& Labels, const TVNAList& List, int32_t Index) {
    if (Index < 0 || Index >= List.Count()) {
        for (QLabel* label : Labels)
            label->clear();
        return;
    }
    const orvi::TRowTexts texts = orvi::FormatValueRow(*List.Get(Index));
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
    ShowRow(lowswr_, points, Session.LowSWRIndex());
    ShowRow(marker1_, points, markers.Index(1));
    ShowRow(marker2_, points, markers.Index(2));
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
        return at.isEmpty() || reference.isEmpty() ? at + reference : at + QStringLiteral("\n") + reference;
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
