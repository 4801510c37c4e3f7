// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusline.h"

#include "core/sweepstatus.h"
#include "core/windowlayout.h"
#include "plaintext.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {

QRect DesignRect(orvi::TMovable M) {
    const orvi::TRect& r = orvi::kDesignLayout[M];
    return {r.Left, r.Top, r.Width, r.Height};
}

} // namespace

TStatusLine::TStatusLine(QWidget& Parent, const TSession& Session)
    : QObject(&Parent), FSession(Session), pbSweep(new QProgressBar(&Parent)),
      lblStatus(NewPlainLabel(&Parent)) {
    pbSweep->setObjectName("pbSweep");
    pbSweep->setGeometry(DesignRect(orvi::mvProgress));
    pbSweep->setRange(0, 1);
    pbSweep->setValue(0);
    pbSweep->setTextVisible(false);
    pbSweep->setVisible(false);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(DesignRect(orvi::mvStatus));
}

void TStatusLine::Show(const QString& Shown) {
    FShown = Shown;
    const QString Text = FServed.isEmpty() ? Shown
                         : Shown.isEmpty() ? FServed
                                           : Shown + QStringLiteral("; ") + FServed;
    if (Text == FText) return;
    FText = Text;
    QString shown = lblStatus->fontMetrics().elidedText(Text, Qt::ElideRight, lblStatus->width());
    if (shown != Text) {
        // Shortened at the end of a word, never inside one.
        qsizetype cut = shown.size() - 1;
        while (cut > 0 && !Text.at(cut).isSpace())
            --cut;
        while (cut > 0 && Text.at(cut - 1).isSpace())
            --cut;
        if (cut > 0) shown = Text.left(cut) + QChar(0x2026);
    }
    lblStatus->setText(shown);
    lblStatus->setToolTip(PlainToolTip(Text));
}

void TStatusLine::Notice(const QString& Text) {
    // What the line said besides the notice before: idle, it stays after the new one.
    const QString separator = QStringLiteral("; ");
    QString rest = FShown;
    if (!FNotice.isEmpty() && rest.startsWith(FNotice)) {
        rest.remove(0, FNotice.size());
        if (rest.startsWith(separator)) rest.remove(0, separator.size());
    }
    FNotice = Text;
    if (FSession.Running())
        Update();
    else
        Show(rest.isEmpty() ? Text : Text + separator + rest);
}

void TStatusLine::Update() {
    if (!FSession.Running()) return;
    const TComThread::TProgress p = FSession.Link().Progress();
    pbSweep->setRange(0, static_cast<int>(std::max<uint32_t>(p.Expected, 1)));
    pbSweep->setValue(static_cast<int>(std::min(p.Received, std::max<uint32_t>(p.Expected, 1))));
    QString text = QString::fromStdString(orvi::SweepStatusText(p, FSession.Link().PortText().toStdString()));
    if (const std::optional<TBandOwner> owner = FSession.BandOwner())
        text = TSession::BandOwnerName(*owner) + QStringLiteral("; ") + text;
    // A standard being taken, or a sweep a calibration in use does not cover, comes first; that the
    // sweep is corrected, last.
    if (const QString calibration = FSession.CalibrationStatus(); !calibration.isEmpty())
        text = FSession.Measurement().Corrected() && !FSession.Calibration().Measuring()
                   ? text + QStringLiteral("; ") + calibration
                   : calibration + QStringLiteral("; ") + text;
    // How good the correction is comes before all else, where the line is never cut short.
    if (const std::string quality = FSession.Measurement().CorrectionQuality();
        !quality.empty() && !FSession.Calibration().Measuring())
        text = QString::fromStdString(quality) + QStringLiteral("; ") + text;
    // A notice (a reference stored) stays readable through the ticks.
    if (!FNotice.isEmpty()) text = FNotice + QStringLiteral("; ") + text;
    Show(WithSweepNotes(text));
}

QString TStatusLine::WithSweepNotes(const QString& Text) const {
    QString text = Text;
    // An average lags behind the load: say that it is one, and of how many sweeps.
    if (const int32_t averaged = FSession.Measurement().SweepsAveraged(); averaged > 0)
        text += QStringLiteral("; average of %1 %2").arg(averaged).arg(averaged == 1 ? "sweep" : "sweeps");
    if (const std::string reflection = FSession.ReflectionWarning(); !reflection.empty())
        text += QStringLiteral("; ") + QString::fromStdString(reflection);
    if (const QString feed = FSession.FeedLineStatus(); !feed.isEmpty()) text += QStringLiteral("; ") + feed;
    return text;
}

void TStatusLine::SetServed(const QString& Text) {
    FServed = Text;
    Show(FShown);
}
