// The plot: the window's side of the paint cycle (the drawing itself is TPlotRenderer's), clicks and
// zoom.
#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "mainform.h"
#include "panelplus.h"

#include <QCheckBox>
#include <QLineEdit>

void TMainForm::PanelResize() {
    InternalProcessData();
}

void TMainForm::InternalPaint() {
    FPlot.Compose({FMarker1X, FMarker2X, FMarkerLowSWRX}, FShown.Steps, FDataAvailable);
    // The panel shows the new picture at once.
    Panel->repaint();
}

void TMainForm::PaintScale() {
    FPlot.PaintScale();
}

TCurveSelection TMainForm::TickedCurves() const {
    TCurveSelection ticked{};
    for (size_t c = 0; c < ticked.size(); ++c)
        ticked[c] = FCurveBoxes[c]->isChecked();
    return ticked;
}

void TMainForm::PaintCurves() {
    FPlot.PaintCurves(FVNAList, FShown.Steps, TickedCurves());
}

void TMainForm::PanelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int) {
    if (!FDataAvailable) return;
    const auto place = [&](int32_t& Index, double& Freq) {
        Index = orvi::ClickIndex(X, FShown.Steps, FVNAList.Count(), FPlot.Frame());
        Freq = Index >= 0 ? FVNAList.Get(Index)->FFrequency : 0.0;
    };
    if (Button == Qt::LeftButton)
        place(FMarker1X, FMarker1XFreq);
    else if (Button == Qt::RightButton)
        place(FMarker2X, FMarker2XFreq);
    InternalProcessData();
}

void TMainForm::btnZoomClick() {
    const std::optional<orvi::ZoomBand> band =
        orvi::ZoomToMarkers(FMarker1X, FMarker1XFreq, FMarker2X, FMarker2XFreq);
    if (!band) return;
    {
        std::lock_guard lock(CS);
        FUIStart = band->Start;
        FUIEnd = band->End;
    }
    FPrefs.StartKHz = band->Start;
    FPrefs.EndKHz = band->End;
    Remember({orvi::TPrefField::Start, orvi::TPrefField::End});
    eFstart->setText(QString::fromStdString(orvi::FormatMHz(band->Start)));
    eFend->setText(QString::fromStdString(orvi::FormatMHz(band->End)));
    FMarker1X = -1;
    FMarker1XFreq = 0.0;
    FMarker2X = -1;
    FMarker2XFreq = 0.0;
    // No rebuild: the next sweep brings the new band. The marker lines go with the next picture.
    InternalPaint();
}
