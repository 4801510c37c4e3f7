// SPDX-License-Identifier: GPL-3.0-or-later
#include "tracemenu.h"

#include "core/numtext.h"
#include "dialogs.h"
#include "dtfview.h"
#include "memoriesview.h"
#include "session/cablechoice.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/session.h"
#include "toolviews.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

TTraceMenu::TTraceMenu(QMenuBar& Bar, TSession& Session, const TDialogs& Dialogs,
                       std::function<void(const QString&)> Notice, const std::function<void()>& ShowMatch,
                       QString CableList, QObject* Parent)
    : QObject(Parent), FSession(Session), FDialogs(Dialogs), FNotice(std::move(Notice)),
      FWindow(Bar.parentWidget()), FCableList(std::move(CableList)) {
    QMenu* trace = Bar.addMenu(QStringLiteral("&Trace"));
    trace->setObjectName("mnuTrace");
    QAction* store =
        trace->addAction(QStringLiteral("&Store as reference"), this, [this] { StoreReference(); });
    store->setObjectName("actStoreReference");
    store->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* open = trace->addAction(QStringLiteral("&Open reference…"), this, [this] { OpenReference(); });
    open->setObjectName("actOpenReference");
    QAction* clear = trace->addAction(QStringLiteral("&Clear reference"), this, [this] { ClearReference(); });
    clear->setObjectName("actClearReference");
    trace->addSeparator();
    QAction* memory = trace->addAction(QStringLiteral("Store as &memory"), this, [this] { StoreMemory(); });
    memory->setObjectName("actStoreMemory");
    memory->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    trace->addAction(QStringLiteral("M&emories…"), this, [this] { ShowMemories(); })
        ->setObjectName("actMemories");
    trace->addSeparator();
    QAction* probe =
        trace->addAction(QStringLiteral("Tell the sign with a series &part…"), this, [this] { ProbeSign(); });
    probe->setObjectName("actProbeSign");
    QAction* match = trace->addAction(QStringLiteral("&Match at marker…"), this, ShowMatch);
    match->setObjectName("actMatchAtMarker");
    QAction* feed = trace->addAction(QStringLiteral("&Feed line…"), this, [this] { AskFeedLine(); });
    feed->setObjectName("actFeedLine");
    // For noisy loads: the sweep shown is the average of the last ones of the same request.
    trace->addSeparator();
    QMenu* average = trace->addMenu(QStringLiteral("Running &average"));
    average->setObjectName("mnuAverage");
    auto* depths = new QActionGroup(average);
    TMeasurement& measure = FSession.Measurement();
    for (const int32_t n : {1, 2, 4, 8, 16}) {
        QAction* action =
            average->addAction(n == 1 ? QStringLiteral("Off") : QStringLiteral("%1 sweeps").arg(n), this,
                               [&measure, n] { measure.SetAveraging(n); });
        action->setCheckable(true);
        action->setChecked(n == measure.Averaging());
        depths->addAction(action);
    }
}

void TTraceMenu::StoreReference() {
    const TMeasurement& measure = FSession.Measurement();
    const TReferenceTrace::TOutcome outcome = FSession.Reference().Store(measure.Points());
    if (!outcome.Error.isEmpty())
        FDialogs.Error(outcome.Error);
    else
        FNotice(QStringLiteral("Reference stored: %1 points, %2\u2013%3 MHz")
                    .arg(FSession.Reference().Points().size())
                    .arg(QString::fromStdString(orvi::FormatMHz(measure.Request().StartKHz)),
                         QString::fromStdString(orvi::FormatMHz(measure.Request().EndKHz))));
}

void TTraceMenu::OpenReference() {
    const QString path =
        FDialogs.AskOpenFileName(QStringLiteral("Open reference"), TDialogs::kSavedSweepFilter);
    if (!path.isEmpty()) OpenReferenceFile(path);
}

void TTraceMenu::OpenReferenceFile(const QString& Path) {
    TReferenceTrace& reference = FSession.Reference();
    const TReferenceTrace::TOutcome outcome = reference.Open(Path);
    if (!outcome.Error.isEmpty())
        FDialogs.Error(outcome.Error);
    else
        FNotice(QStringLiteral("Reference opened: %1, %2").arg(reference.Name(), reference.Summary()) +
                (outcome.Note.isEmpty() ? QString() : QStringLiteral(". ") + outcome.Note));
    if (!outcome.Warning.isEmpty()) FDialogs.Warning(outcome.Warning);
}

void TTraceMenu::ClearReference() {
    FSession.Reference().Clear();
    FNotice(QStringLiteral("Reference cleared"));
}

void TTraceMenu::ProbeSign() {
    const QString text = QStringLiteral(
        "Choose the capacitor or inductor you will put in series at the instrument's port. The sweep on "
        "screen is kept as the one without the part: keep the range and steps as they are.");
    const std::optional<orvi::TProbe> part = FDialogs.AskProbe(text);
    if (!part) return;
    TSignProbe& probe = FSession.Probe();
    const QString refused = probe.Arm(*part);
    if (!refused.isEmpty()) {
        FDialogs.Error(refused);
        return;
    }
    const bool capacitor = part->Kind == orvi::TProbe::TKind::Capacitor;
    const QString name = QStringLiteral("%1 %2").arg(
        QString::number(part->Value * (capacitor ? 1e12 : 1e6), 'g', 6),
        capacitor ? QStringLiteral("pF capacitor") : QStringLiteral("µH inductor"));
    const QString prompt =
        QStringLiteral("Put the %1 in series at the instrument's port, then press Measure.\n\n"
                       "Only a sweep begun after that tells the sign, and only if it reads "
                       "as the load with that part in series.")
            .arg(name);
    if (!FDialogs.AskStandardConnected(QStringLiteral("Tell the sign"), prompt)) {
        probe.Cancel();
        return;
    }
    probe.PartFitted();
    FNotice(QStringLiteral("Waiting for a sweep with the %1 in series").arg(name));
}

void TTraceMenu::AskFeedLine() {
    // Read afresh: the user may have edited the list since.
    const TCableChoice cables(FCableList, BuiltInCables());
    if (!cables.Issues().isEmpty()) FDialogs.Warning(cables.Issues());
    const TFeedLineAnswer answer = FDialogs.AskFeedLine(cables.Cables(), FSession.FeedLine());
    if (!answer.Accepted) return;
    const std::string refusal = FSession.SetFeedLine(answer.Line);
    if (!refusal.empty())
        FDialogs.Error(QString::fromStdString(refusal));
    else
        FNotice(answer.Line ? FSession.FeedLineStatus()
                            : QStringLiteral("Feed line: none, the sweep at the port"));
}

void TTraceMenu::StoreMemory() {
    const TMemories::TOutcome outcome = FSession.Memories().Store(FSession.Measurement().Points());
    if (!outcome.Error.isEmpty()) {
        FDialogs.Error(outcome.Error);
        return;
    }
    FNotice(QStringLiteral("Stored as memory %1: %2")
                .arg(outcome.Slot + 1)
                .arg(FSession.Memories().At(outcome.Slot)->Name));
    if (!outcome.Warning.isEmpty()) FDialogs.Warning(outcome.Warning);
}

TMemoriesView& TTraceMenu::ShowMemories() {
    const bool first = !FMemories;
    if (first) {
        FMemories = new TMemoriesView(FSession, FDialogs, FWindow);
        connect(FMemories, &TSessionView::Refused, this,
                [this](const QString& Message) { FDialogs.Error(Message); });
    }
    ShowToolWindow(*FMemories, *FWindow, first);
    return *FMemories;
}
