// SPDX-License-Identifier: GPL-3.0-or-later
// What the plot and the read-outs add to the curves: the frequency axis and the legend around the
// plot (drawn by TPlotRenderer), the band edges of the SWR dip, and the status line's notices.
#include "core/bandedges.h"
#include "core/preferences.h"
#include "mainform.h"
#include "remembered.h"
#include "session/measurement.h"
#include "session/referencetrace.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

void TMainForm::CreateAnnotations(QMenu* View) {
    actFrequencyAxis = View->addAction(QStringLiteral("&Frequency axis"));
    actFrequencyAxis->setObjectName("actFrequencyAxis");
    actFrequencyAxis->setCheckable(true);
    actFrequencyAxis->setChecked(FRemembered->Values().FrequencyAxis);
    connect(actFrequencyAxis, &QAction::toggled, this, [this](bool On) {
        FRemembered->Set([&](orvi::TPreferences& P) { P.FrequencyAxis = On; },
                         {orvi::TPrefField::FrequencyAxis});
        InternalProcessData();
    });
}

void TMainForm::CreateBandEdges() {
    lblBandEdges = new QLabel(FDesign);
    lblBandEdges->setObjectName("lblBandEdges");
    lblBandEdges->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblBandEdges->setWordWrap(true);
    AnchorControls();
}

TPlotAnnotations TMainForm::PlotAnnotations() const {
    TPlotAnnotations annotations;
    const std::vector<TVNAEntry>& reference = FReference->Points();
    const bool live = FMeasure->DataAvailable();
    // The axis of what the curves are drawn on: the sweep on screen, or a reference alone over its own
    // range.
    if (actFrequencyAxis->isChecked()) {
        if (live) {
            annotations.Axis = true;
            annotations.AxisStartMHz = FMeasure->Request().StartKHz / 1000.0;
            annotations.AxisEndMHz = FMeasure->Request().EndKHz / 1000.0;
        } else if (reference.size() >= 2) {
            annotations.Axis = true;
            annotations.AxisStartMHz = reference.front().FFrequency;
            annotations.AxisEndMHz = reference.back().FFrequency;
        }
    }
    // The legend goes with a reference only: without one the live curves need no naming.
    if (reference.size() >= 2) {
        annotations.Reference = FReference->Name();
        // A saved sweep on screen is named by its file, as the reference is.
        if (live)
            annotations.Live = FMeasure->SavedName().isEmpty()
                                   ? QStringLiteral("live sweep")
                                   : QStringLiteral("sweep: ") + FMeasure->SavedName();
        const TCurveSelection ticked = TickedCurves();
        for (int c = 0; c < cvCount && annotations.SampleCurve < 0; ++c)
            if (ticked[static_cast<size_t>(c)]) annotations.SampleCurve = c;
    }
    return annotations;
}

void TMainForm::FillBandEdges() {
    const std::vector<std::string>& lines = FSession->BandEdgeLines();
    QStringList texts;
    // A line too long for the narrow arrangement breaks after the band, never inside a quantity.
    for (const std::string& line : lines)
        texts << QString::fromStdString(line)
                     .replace(QStringLiteral(" MHz"), QStringLiteral("\u00A0MHz"))
                     .replace(QStringLiteral(" kHz"), QStringLiteral("\u00A0kHz"));
    lblBandEdges->setText(texts.join(QLatin1Char('\n')));
}

void TMainForm::PlaceBandEdges(const orvi::TWindowLayout& Layout, QPoint Offset) {
    if (!lblBandEdges) return;
    const orvi::TRect place = orvi::BandEdgesPlace(Layout);
    lblBandEdges->setGeometry(QRect(place.Left, place.Top, place.Width, place.Height).translated(Offset));
    lblBandEdges->setVisible(place.Height > 0);
}

void TMainForm::ShowNotice(const QString& Text) {
    // What the status line said besides the notice before: idle, it stays after the new one.
    const QString separator = QStringLiteral("; ");
    QString rest = FStatusText;
    if (!FStatusNotice.isEmpty() && rest.startsWith(FStatusNotice)) {
        rest.remove(0, FStatusNotice.size());
        if (rest.startsWith(separator)) rest.remove(0, separator.size());
    }
    FStatusNotice = Text;
    if (FSession->Running())
        UpdateSweepStatus();
    else
        ShowStatus(rest.isEmpty() ? Text : Text + separator + rest);
}
