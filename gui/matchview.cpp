// SPDX-License-Identifier: GPL-3.0-or-later
#include "matchview.h"

#include "core/numtext.h"
#include "core/settings.h"
#include "core/smithchart.h"
#include "gui/stdtext.h"
#include "matchoverlay.h"
#include "plaintext.h"
#include "session/measurement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

using orvi::TSign;
using orvi::TSignGrade;

QString SwrText(double Swr) {
    return Str(orvi::FormatReadout(Swr, 2));
}

QString SignText(const orvi::TMatchDesign& D, const orvi::TToldSign& Told) {
    const QString way =
        D.Assumed == TSign::Negative ? QStringLiteral("\u2212 capacitive") : QStringLiteral("+ inductive");
    switch (Told.Grade) {
    case TSignGrade::Sure:
        return way + QStringLiteral(", sure");
    case TSignGrade::Probable:
        return way + QStringLiteral(", probable");
    case TSignGrade::FromFile:
        return way + QStringLiteral(", from the file");
    case TSignGrade::Unknown:
        break;
    }
    return way + QStringLiteral(", assumed");
}

QString PartsText(const orvi::TLNetwork& N) {
    return Str(orvi::PartText(N.First)) + QStringLiteral(" \u00B7 ") + Str(orvi::PartText(N.Second));
}

} // namespace

TMatchView::TMatchView(TSession& Session, TMatchOverlay& Overlay, QWidget* Parent)
    : TSessionView(Session, Parent), FOverlay(Overlay), lblMatchPoint(NewPlainLabel(this)),
      eMatchZ0(new QLineEdit(Str(orvi::FormatShortest(orvi::kDefaultSystemOhms)), this)),
      tblMatch(new QTableWidget(0, 9, this)), lblMatchAdvice(NewPlainLabel(this)),
      cbMatchShow(new QCheckBox(
          QStringLiteral("Show the chosen network over the sweep: its SWR on the plot (brown; dashed where a "
                         "point's sign is assumed), the sweep through it and its path on the Smith chart"),
          this)) {
    setObjectName("MatchView");
    setWindowTitle(QStringLiteral("Match at marker"));
    lblMatchPoint->setObjectName("lblMatchPoint");
    eMatchZ0->setObjectName("eMatchZ0");
    eMatchZ0->setMaximumWidth(80);
    tblMatch->setObjectName("tblMatch");
    lblMatchAdvice->setObjectName("lblMatchAdvice");
    lblMatchAdvice->setWordWrap(true);
    cbMatchShow->setObjectName("cbMatchShow");
    tblMatch->setHorizontalHeaderLabels(
        {QStringLiteral("Sign of X"), QStringLiteral("Next to the load \u00B7 then"), QStringLiteral("SWR"),
         QStringLiteral("E12 parts"), QStringLiteral("SWR"), QStringLiteral("E24 parts"),
         QStringLiteral("SWR"), QStringLiteral("L of Q %1: SWR, loss").arg(orvi::kInductorQ),
         QStringLiteral("SWR \u2264 %1 over").arg(orvi::kMatchBandSwr)});
    tblMatch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMatch->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblMatch->setSelectionMode(QAbstractItemView::SingleSelection);
    tblMatch->verticalHeader()->hide();
    tblMatch->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* z0 = new QHBoxLayout;
    z0->addWidget(NewPlainLabel(QStringLiteral("Match to"), this));
    z0->addWidget(eMatchZ0);
    z0->addWidget(NewPlainLabel(QStringLiteral("\u03A9"), this));
    z0->addStretch(1);
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(lblMatchPoint);
    layout->addLayout(z0);
    layout->addWidget(tblMatch, 1);
    layout->addWidget(lblMatchAdvice);
    layout->addWidget(cbMatchShow);
    resize(1150, 300);

    connect(eMatchZ0, &QLineEdit::editingFinished, this, [this] { SystemOhmsEntered(); });
    connect(tblMatch, &QTableWidget::itemSelectionChanged, this, [this] { ShowChosen(); });
    connect(cbMatchShow, &QCheckBox::toggled, this, [this] { ShowChosen(); });
    Redesign();
}

void TMatchView::SessionChanged(TSession::TChanges What) {
    if (What & (TSession::chPoints | TSession::chMarkers | TSession::chSigns)) Redesign();
}

void TMatchView::showEvent(QShowEvent* Event) {
    TSessionView::showEvent(Event);
    ShowChosen();
}

void TMatchView::hideEvent(QHideEvent* Event) {
    TSessionView::hideEvent(Event);
    FOverlay.Show(std::nullopt);
}

void TMatchView::SystemOhmsEntered() {
    const std::string text = eMatchZ0->text().toStdString();
    const std::optional<double> ohms = orvi::ReadDecimal(text);
    if (!ohms || !(*ohms > 0.0) || *ohms > orvi::kMaxSystemOhms) {
        eMatchZ0->setText(Str(orvi::FormatShortest(FSystemOhms)));
        emit Refused(QStringLiteral("The impedance to match to is above 0 and at most %1 \u03A9.")
                         .arg(orvi::kMaxSystemOhms));
        return;
    }
    if (*ohms == FSystemOhms) return;
    FSystemOhms = *ohms;
    Redesign();
}

void TMatchView::Redesign() {
    const int chosen = tblMatch->currentRow();
    FMatch.reset();
    const TSession& session = Session();
    const TVNAList& points = session.Measurement().Points();
    const int32_t index = session.Markers().Index(1);
    const std::vector<orvi::TToldSign>& signs = session.Signs().Signs;
    const bool placed = session.Measurement().DataAvailable() && index >= 0 && index < points.Count() &&
                        static_cast<size_t>(index) < signs.size();
    const TVNAEntry* e = placed ? points.Get(index) : nullptr;
    if (!e) {
        lblMatchPoint->setText(
            QStringLiteral("Put marker 1 on the plot (a left click) where the load is to be "
                           "matched."));
    } else if (orvi::PointKind(*e) != orvi::TPointKind::Load) {
        lblMatchPoint->setText(Str(orvi::PointText(*e, signs[static_cast<size_t>(index)])));
    } else {
        const orvi::TToldSign& told = signs[static_cast<size_t>(index)];
        FMatch = orvi::DesignMatches(e->FFrequency, e->FRs, e->FXs, told, FSystemOhms);
        lblMatchPoint->setText(QStringLiteral("Marker 1:   ") + Str(orvi::PointText(*e, told)));
    }
    const std::vector<orvi::TSweepLoad> sweep =
        placed ? orvi::SweepLoads(points, signs) : std::vector<orvi::TSweepLoad>();
    const size_t rows = FMatch ? FMatch->Designs.size() : 0;
    tblMatch->setRowCount(static_cast<int>(rows));
    for (size_t r = 0; r < rows; ++r) {
        const orvi::TMatchDesign& d = FMatch->Designs[r];
        const std::vector<orvi::TMatchedPoint> swept =
            orvi::MatchedSweep(d.Exact, d.Assumed, sweep, FSystemOhms);
        const std::optional<orvi::TMatchBand> band =
            orvi::MatchedBand(swept, static_cast<size_t>(index), orvi::kMatchBandSwr);
        const QStringList cells = {SignText(d, FMatch->Told),
                                   PartsText(d.Exact),
                                   SwrText(d.SwrExact),
                                   PartsText(d.E12),
                                   SwrText(d.SwrE12),
                                   PartsText(d.E24),
                                   SwrText(d.SwrE24),
                                   SwrText(d.SwrLossy) + QStringLiteral(", ") +
                                       Str(orvi::FormatFixed(d.LossDb, 2)) + QStringLiteral(" dB"),
                                   band ? Str(orvi::FormatFixed(band->LowMHz, 3) + "\u2013" +
                                              orvi::FormatFixed(band->HighMHz, 3) + " MHz")
                                        : QStringLiteral("\u2013")};
        for (int c = 0; c < cells.size(); ++c)
            tblMatch->setItem(static_cast<int>(r), c, new QTableWidgetItem(cells[c]));
    }
    if (rows > 0) tblMatch->selectRow(chosen >= 0 && chosen < static_cast<int>(rows) ? chosen : 0);
    if (!FMatch)
        lblMatchAdvice->clear();
    else if (rows == 0)
        lblMatchAdvice->setText(Str(orvi::NoMatchText(*FMatch)));
    else if (const std::string advice = orvi::SignAdvice(*FMatch); !advice.empty())
        lblMatchAdvice->setText(Str(advice));
    else
        lblMatchAdvice->setText(
            QStringLiteral("Designed for the sign of X told at the marker. Over the sweep each "
                           "point is taken with its told sign, and with the sign assumed "
                           "where its own is not told."));
    ShowChosen();
}

void TMatchView::ShowChosen() {
    const int row = tblMatch->currentRow();
    if (!isVisible() || !cbMatchShow->isChecked() || !FMatch || row < 0 ||
        row >= static_cast<int>(FMatch->Designs.size())) {
        FOverlay.Show(std::nullopt);
        return;
    }
    const orvi::TMatchDesign& d = FMatch->Designs[static_cast<size_t>(row)];
    FOverlay.Show(TShownMatch{d.Exact, d.Assumed, FMatch->FrequencyMHz, FMatch->SystemOhms});
}
