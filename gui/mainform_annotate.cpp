// SPDX-License-Identifier: GPL-3.0-or-later
// What the plot and the read-outs add to the curves: the View menu's frequency axis (drawn by the
// plot), the band edges of the SWR dip, and the status line's notices.
#include "core/bandedges.h"
#include "core/preferences.h"
#include "mainform.h"
#include "remembered.h"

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
