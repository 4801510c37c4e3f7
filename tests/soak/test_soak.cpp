// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: hundreds of Start/Stop cycles and sweeps of one main window against the simulator on a
// pseudo-terminal, with faults mixed in: short, long and garbled replies, silence, a slow answer, a
// stop in the middle of a reply and the instrument hanging up. Afterwards no thread is left over, no
// descriptor has leaked and memory has stayed flat, and the window still sweeps correctly.
//
// Opt-in: it runs for minutes. Without ORVI_SOAK=1 it reports itself skipped (exit code 77).
// ORVI_SOAK_CYCLES sets the number of cycles (default 300).
#include "../formdriver.h"
#include "gui/mainform.h"
#include "sim/model.h"
#include "sim/simulator.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;
using orvi::sim::TFaults;
using orvi::sim::TSimulator;

namespace {

int Entries(const char* Dir) {
    return static_cast<int>(
        QDir(Dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

long StatusKB(const std::string& Field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(Field + ":", 0) == 0) return std::stol(line.substr(Field.size() + 1));
    return -1;
}

struct TResources {
    int Threads = 0;
    int Descriptors = 0;
    long RssKB = 0;
    size_t HeapBytes = 0; // in use by malloc, large blocks (mapped on their own) included
    static TResources Now() {
        const struct mallinfo2 heap = mallinfo2();
        return {Entries("/proc/self/task"), Entries("/proc/self/fd"), StatusKB("VmRSS"),
                heap.uordblks + heap.hblkhd};
    }
};

// Counts the sweeps that reach the window.
class TDeliveries : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == static_cast<QEvent::Type>(TMainForm::VNA_PROCESSDATA)) ++Count;
        return false;
    }
};

enum class TKind { Clean, Short, Long, Garbage, Silent, Slow, StopMidReply, HangUp, Count };

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString link; // the port the window knows: a link to the simulator's current pseudo-terminal
    TSimulator sim;
    std::unique_ptr<TMainForm> form;
    TDeliveries deliveries;
    QStringList errors;

    // The simulator starts on a new pseudo-terminal after a hang-up; the link follows it.
    void Relink() {
        const QString tmp = link + ".new";
        QFile::remove(tmp);
        QVERIFY(QFile::link(QString::fromStdString(sim.SlavePath()), tmp));
        QVERIFY(::rename(qPrintable(tmp), qPrintable(link)) == 0);
    }

    void SetSteps(int Steps) { QVERIFY(EnterSetting(*form, "eSteps", QString::number(Steps))); }

    bool Idle() const {
        return !form->Session().Running() && Control<QPushButton>(*form, "btnStart")->text() == "Start" &&
               Control<QComboBox>(*form, "cbComPort")->isEnabled();
    }

    void Stop() {
        if (form->Session().Running()) Control<QPushButton>(*form, "btnStart")->click();
        QVERIFY(Idle());
    }

    // Every point of the 50-ohm load reads the same words with an SWR near 1; a sweep read from the
    // wrong byte, or carrying garbage, does not.
    bool LastSweepClean() const {
        const TVNAList& list = form->Points();
        if (list.Count() != form->Session().Measurement().Request().Steps || list.Count() == 0) return false;
        const TVNAEntry& first = *list.Get(0);
        for (int i = 0; i < list.Count(); ++i) {
            const TVNAEntry& e = *list.Get(i);
            if (e.FADCMagnitude != first.FADCMagnitude || e.FADCAngle != first.FADCAngle || e.FSWR > 1.05)
                return false;
        }
        return true;
    }

    // One Start/Stop cycle with one kind of fault.
    void Cycle(TKind Kind, int Number) {
        const int before = deliveries.Count;
        const size_t requests = sim.RequestCount();
        const size_t replies = sim.ReplyCount();
        const qsizetype errorsBefore = errors.size();
        TFaults faults;
        switch (Kind) {
        case TKind::Short:
            faults.ShortBy = 1 + static_cast<size_t>(Number % 399);
            break;
        case TKind::Long:
            faults.LongBy = 1 + static_cast<size_t>(Number % 700);
            break;
        case TKind::Garbage:
            faults.GarbageBefore = 1 + static_cast<size_t>(Number % 300);
            break;
        case TKind::Silent:
            faults.Silent = true;
            break;
        case TKind::Slow:
            faults.Delay = std::chrono::milliseconds(100 + Number % 400);
            break;
        case TKind::HangUp:
            // A fresh simulator counts its sweeps from 0.
            sim.Stop();
            faults.HangUpAfter = 1 + static_cast<size_t>(Number % 3);
            sim.SetFaults(faults);
            sim.Start();
            Relink();
            break;
        default:
            break;
        }
        sim.SetFaults(faults);
        if (Kind == TKind::StopMidReply) SetSteps(4000);

        Control<QPushButton>(*form, "btnStart")->click();
        QVERIFY(form->Session().Running());
        switch (Kind) {
        case TKind::Clean:
        case TKind::Slow:
            // The slow reply arrives; once the faults are off, a later sweep is clean again.
            QVERIFY(QTest::qWaitFor([&] { return deliveries.Count >= before + 1; }, 10000));
            sim.SetFaults({});
            QVERIFY(QTest::qWaitFor([&] { return deliveries.Count >= before + 3; }, 10000));
            QVERIFY2(LastSweepClean(), qPrintable(QString("cycle %1").arg(Number)));
            break;
        case TKind::Long:
        case TKind::Garbage:
            // The faulty reply arrives and is not shown; once the faults are off, sweeps are clean again.
            QVERIFY(sim.WaitForReplies(replies + 1, 10000ms));
            sim.SetFaults({});
            QVERIFY(QTest::qWaitFor([&] { return deliveries.Count >= before + 2; }, 10000));
            QVERIFY2(LastSweepClean(), qPrintable(QString("cycle %1").arg(Number)));
            break;
        case TKind::Short:
        case TKind::Silent:
            // The reply never completes: nothing is delivered, however often it is asked again.
            QVERIFY(sim.WaitForRequests(requests + 1, 5000ms));
            if (Kind == TKind::Short) QVERIFY(sim.WaitForReplies(replies + 1, 5000ms));
            QTest::qWait(50 + Number % 150);
            QCOMPARE(deliveries.Count, before);
            break;
        case TKind::StopMidReply:
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return form->Session().Running() &&
                                    Control<QProgressBar>(*form, "pbSweep")->value() > 0;
                         },
                         10000),
                     qPrintable(QString("cycle %1: status '%2', errors: %3")
                                    .arg(Number)
                                    .arg(form->StatusText(), errors.join(" | "))));
            QTest::qWait(Number % 300);
            break;
        case TKind::HangUp:
            // The window goes idle by itself and says why, once.
            QVERIFY(QTest::qWaitFor([&] { return !form->Session().Running(); }, 10000));
            QVERIFY(Idle());
            QCOMPARE(errors.size(), errorsBefore + 1);
            QVERIFY2(errors.back().contains("went away"), qPrintable(errors.back()));
            sim.Stop();
            sim.SetFaults({});
            sim.Start();
            Relink();
            break;
        case TKind::Count:
            break;
        }
        Stop();
        if (Kind == TKind::StopMidReply) SetSteps(100);
        if (Kind != TKind::HangUp) QCOMPARE(errors.size(), errorsBefore);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        link = dir.filePath("port");
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        sim.SetLoad(orvi::sim::TLoadModel::Load50); // paced at the line rate, in USB packets
        sim.Start();
        Relink();
        TStartOptions options;
        options.ExtraPorts = {link.toStdString()};
        form = std::make_unique<TMainForm>(options);
        form->Session().installEventFilter(&deliveries);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(Control<QComboBox>(*form, "cbComPort")->currentText(), link);
        SetSteps(100);
    }

    void cleanupTestCase() {
        form.reset();
        sim.Stop();
        TDialogs::ErrorBoxHook = nullptr;
    }

    void startStopWithFaults() {
        const int cycles = qEnvironmentVariableIsSet("ORVI_SOAK_CYCLES")
                               ? qEnvironmentVariableIntValue("ORVI_SOAK_CYCLES")
                               : 300;
        const int kinds = static_cast<int>(TKind::Count);
        QVERIFY(cycles >= 4 * kinds);

        // Two rounds of every kind first, so that what Qt and the allocator set up once is in place.
        const int warmUp = 2 * kinds;
        for (int i = 0; i < warmUp; ++i) {
            Cycle(static_cast<TKind>(i % kinds), i);
            if (QTest::currentTestFailed()) return;
        }
        const TResources start = TResources::Now();
        const int hangUpsBefore = static_cast<int>(errors.size());
        for (int i = warmUp; i < cycles; ++i) {
            Cycle(static_cast<TKind>(i % kinds), i);
            if (QTest::currentTestFailed()) return;
        }
        // The window still sweeps correctly after it all.
        Cycle(TKind::Clean, cycles);
        const TResources end = TResources::Now();

        qInfo("%d cycles, %d sweeps delivered, %lld hang-ups; threads %d -> %d, descriptors %d -> %d, "
              "RSS %ld -> %ld kB, heap in use %zu -> %zu bytes",
              cycles + 1, deliveries.Count, static_cast<long long>(errors.size()), start.Threads, end.Threads,
              start.Descriptors, end.Descriptors, start.RssKB, end.RssKB, start.HeapBytes, end.HeapBytes);
        QCOMPARE(static_cast<int>(errors.size()) - hangUpsBefore, (cycles - warmUp) / kinds);
        QCOMPARE(end.Threads, start.Threads);
        QCOMPARE(end.Descriptors, start.Descriptors);
        QVERIFY2(end.RssKB - start.RssKB < 4096, "resident memory grew by 4 MB or more");
        QVERIFY2(end.HeapBytes < start.HeapBytes + 256 * 1024, "heap in use grew by 256 kB or more");
    }
};

int main(int argc, char** argv) {
    if (qgetenv("ORVI_SOAK") != "1") {
        std::puts("test_soak: opt-in; run with ORVI_SOAK=1 (ORVI_SOAK_CYCLES=N for N cycles)");
        return 77;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_soak.moc"
