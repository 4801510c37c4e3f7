// SPDX-License-Identifier: GPL-3.0-or-later
#include "markermenu.h"

#include "core/numtext.h"
#include "dialogs.h"
#include "session/measurement.h"
#include "session/session.h"
#include "stdtext.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

// A typed decimal, the comma some keyboards give taken as the point.
std::optional<double> Typed(QString Text) {
    const std::string text = Text.replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    return orvi::ReadDecimal(orvi::Trim(text));
}

} // namespace

TMarkerMenu::TMarkerMenu(QMenuBar& Bar, TSession& Session, const TDialogs& Dialogs, QWidget& Values,
                         std::function<void()> FocusPlot, std::function<void(const QString&)> Notice,
                         QObject* Parent)
    : QObject(Parent), FSession(Session), FDialogs(Dialogs), FFocusPlot(std::move(FocusPlot)),
      FNotice(std::move(Notice)) {
    QMenu* menu = Bar.addMenu(QStringLiteral("&Markers"));
    menu->setObjectName("mnuMarkers");
    for (const int which : {1, 2}) {
        QAction* at = menu->addAction(QStringLiteral("Marker &%1 at frequency\u2026").arg(which), this,
                                      [this, which] { AskFrequency(which); });
        at->setObjectName(QStringLiteral("actMarker%1At").arg(which));
        at->setShortcut(QKeySequence(Qt::CTRL | (which == 1 ? Qt::Key_1 : Qt::Key_2)));
    }
    menu->addSeparator();
    QMenu* curves = menu->addMenu(QStringLiteral("Search &curve"));
    curves->setObjectName("mnuSearchCurve");
    auto* group = new QActionGroup(curves);
    for (int c = 0; c < cvCount; ++c) {
        QAction* a = curves->addAction(Str(std::string(orvi::kCurves[static_cast<size_t>(c)].Caption)));
        a->setObjectName(
            QStringLiteral("actSearch%1").arg(Str(std::string(orvi::kCurves[static_cast<size_t>(c)].Key))));
        a->setCheckable(true);
        a->setChecked(c == FCurve);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, c] { FCurve = static_cast<TCurve>(c); });
    }
    struct TEntry {
        const char* Text;
        const char* Name;
        orvi::TMarkerSearch Kind;
        bool Upward;
        QKeySequence Key;
    };
    const TEntry entries[] = {
        {"Next &minimum", "actNextMinimum", orvi::TMarkerSearch::Minimum, true, QKeySequence(Qt::Key_F3)},
        {"&Previous minimum", "actPreviousMinimum", orvi::TMarkerSearch::Minimum, false,
         QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"Next ma&ximum", "actNextMaximum", orvi::TMarkerSearch::Maximum, true, QKeySequence(Qt::Key_F4)},
        {"Previous maxim&um", "actPreviousMaximum", orvi::TMarkerSearch::Maximum, false,
         QKeySequence(Qt::SHIFT | Qt::Key_F4)},
        {"Next &resonance (X = 0)", "actNextResonance", orvi::TMarkerSearch::Resonance, true,
         QKeySequence(Qt::Key_F5)},
        {"Previous r&esonance (X = 0)", "actPreviousResonance", orvi::TMarkerSearch::Resonance, false,
         QKeySequence(Qt::SHIFT | Qt::Key_F5)},
    };
    for (const TEntry& e : entries) {
        QAction* a = menu->addAction(QString::fromUtf8(e.Text), this,
                                     [this, kind = e.Kind, up = e.Upward] { Search(kind, up); });
        a->setObjectName(QString::fromLatin1(e.Name));
        a->setShortcut(e.Key);
    }
    QAction* level = menu->addAction(QStringLiteral("Next &SWR of\u2026"), this, [this] { AskSwr(); });
    level->setObjectName("actNextSwr");
    level->setShortcut(QKeySequence(Qt::Key_F6));
    // A marker's row: its header and its values.
    for (QLabel* label : Values.findChildren<QLabel*>()) {
        const QString name = label->objectName();
        const bool row =
            name.startsWith(QStringLiteral("marker1_")) || name.startsWith(QStringLiteral("marker2_")) ||
            (name.isEmpty() &&
             (label->text() == QStringLiteral("Marker 1") || label->text() == QStringLiteral("Marker 2")));
        if (row) label->installEventFilter(this);
    }
}

bool TMarkerMenu::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonDblClick) {
        const auto* label = static_cast<QLabel*>(Watched);
        const bool second = label->objectName().startsWith(QStringLiteral("marker2_")) ||
                            label->text() == QStringLiteral("Marker 2");
        AskFrequency(second ? 2 : 1);
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

void TMarkerMenu::AskFrequency(int Which) {
    const TMeasurement& measure = FSession.Measurement();
    if (!measure.DataAvailable()) {
        FNotice(QStringLiteral("No sweep on screen to put marker %1 on").arg(Which));
        return;
    }
    const orvi::TMarkerPos& now = FSession.Markers().Marker(Which);
    const std::optional<QString> text = FDialogs.AskText(
        QStringLiteral("Marker %1").arg(Which), QStringLiteral("Frequency of marker %1 in MHz:").arg(Which),
        now.Off() ? QString() : Str(orvi::FormatDecimal(now.FreqMHz, 3)));
    if (!text) return;
    const std::optional<double> mhz = Typed(*text);
    const orvi::TSweepRequest& r = measure.Request();
    if (!mhz || !FSession.PlaceMarkerAt(Which, *mhz)) {
        FDialogs.Error(QStringLiteral("Marker %1 goes on a frequency of the sweep on screen, %2 to %3 MHz.")
                           .arg(Which)
                           .arg(Str(orvi::FormatMHz(std::min(r.StartKHz, r.EndKHz))),
                                Str(orvi::FormatMHz(std::max(r.StartKHz, r.EndKHz)))));
        return;
    }
    FFocusPlot();
}

void TMarkerMenu::Search(orvi::TMarkerSearch Kind, bool Upward) {
    const int which = FSession.Markers().Active();
    if (!FSession.Measurement().DataAvailable()) {
        FNotice(QStringLiteral("No sweep on screen to search"));
        return;
    }
    if (FSession.SearchMarker(which, Kind, FCurve, Upward, FSwrLevel)) {
        FFocusPlot();
        return;
    }
    const QString what = Kind == orvi::TMarkerSearch::Minimum   ? QStringLiteral("minimum of ")
                         : Kind == orvi::TMarkerSearch::Maximum ? QStringLiteral("maximum of ")
                         : Kind == orvi::TMarkerSearch::Resonance
                             ? QStringLiteral("X = 0 where the sign is told")
                             : QStringLiteral("SWR of %1").arg(Str(orvi::FormatShortest(FSwrLevel)));
    const QString curve = Kind == orvi::TMarkerSearch::Minimum || Kind == orvi::TMarkerSearch::Maximum
                              ? Str(std::string(orvi::kCurves[FCurve].Caption))
                              : QString();
    FNotice(QStringLiteral("Marker %1: no %2%3 %4")
                .arg(which)
                .arg(what, curve, Upward ? QStringLiteral("further up") : QStringLiteral("further down")));
}

void TMarkerMenu::AskSwr() {
    const std::optional<QString> text = FDialogs.AskText(
        QStringLiteral("Search an SWR"), QStringLiteral("The SWR to move the marker to (above 1):"),
        Str(orvi::FormatShortest(FSwrLevel)));
    if (!text) return;
    const std::optional<double> level = Typed(*text);
    if (!level || !(*level > 1.0)) {
        FDialogs.Error(QStringLiteral("The SWR to search for must be a number above 1."));
        return;
    }
    FSwrLevel = *level;
    Search(orvi::TMarkerSearch::SwrLevel, true);
}
