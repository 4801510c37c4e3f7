// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's text for each state of the sweep thread.
#include "core/sweepstatus.h"
#include "tests/metatypes.h"

#include <QtTest>

namespace test_sweepstatus {

using orvi::TLineProblem;
using orvi::TSweepProgress;

namespace {
TSweepProgress Requesting() {
    TSweepProgress p;
    p.Requesting = true;
    p.Expected = 2000;
    return p;
}
template <typename F> TSweepProgress With(F&& Change) {
    TSweepProgress p = Requesting();
    Change(p);
    return p;
}
} // namespace

class TestSweepStatus : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<TSweepProgress>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("opening") << TSweepProgress{} << "Opening /dev/pts/7…";
        QTest::newRow("sweeping") << With([](auto& p) { p.Sweeps = 16; })
                                  << "Sweeping on /dev/pts/7 (16 sweeps)";
        QTest::newRow("one sweep") << With([](auto& p) { p.Sweeps = 1; })
                                   << "Sweeping on /dev/pts/7 (1 sweep)";
        QTest::newRow("after retries") << With([](auto& p) {
            p.Sweeps = 17;
            p.Retries = 1;
        }) << "Sweeping on /dev/pts/7 (17 sweeps, 1 retry)";
        QTest::newRow("echo") << With([](auto& p) {
            p.Sweeps = 3;
            p.Retries = 2;
            p.EchoSkipped = true;
        }) << "Sweeping on /dev/pts/7 (3 sweeps, 2 retries, request echo skipped)";
        // The warning first: a narrow status line cuts the end off.
        QTest::newRow("suspect sweep shown") << With([](auto& p) {
            p.Sweeps = 4;
            p.Retries = 1;
            p.SuspectSamples = 2;
            p.SuspectOf = 500;
        }) << "2 of 500 samples out of range in the sweep shown; sweeping on /dev/pts/7 (4 sweeps, 1 retry)";
        QTest::newRow("foreign")
            << With([](auto& p) {
                   p.Sweeps = 4;
                   p.Problem = TLineProblem::Foreign;
                   p.OutOfRange = 312;
                   p.Samples = 500;
               })
            << "The reply does not look like the instrument's data (312 of 500 samples out of range): is the "
               "right port selected?";
        QTest::newRow("surplus") << With([](auto& p) {
            p.Problem = TLineProblem::Surplus;
            p.Surplus = 96;
        }) << "The instrument sent 96 bytes more than asked for";
        QTest::newRow("surplus of one") << With([](auto& p) {
            p.Problem = TLineProblem::Surplus;
            p.Surplus = 1;
        }) << "The instrument sent 1 byte more than asked for";
        QTest::newRow("asked again") << With([](auto& p) {
            p.Problem = TLineProblem::Incomplete;
            p.ShortOf = 1997;
            p.ShortWant = 2000;
            p.Retries = 3;
        }) << "Reply incomplete: 1997 of 2000 bytes; asked again (3 retries)";
        QTest::newRow("no answer") << With([](auto& p) {
            p.Awaiting = true;
            p.SilentMs = 2500;
        }) << "No answer from the instrument for 2 s";
        QTest::newRow("silent, under a second") << With([](auto& p) {
            p.Sweeps = 2;
            p.Awaiting = true;
            p.SilentMs = 999;
        }) << "Sweeping on /dev/pts/7 (2 sweeps)";
        QTest::newRow("asked again") << With([](auto& p) {
            p.Awaiting = true;
            p.SilentMs = 3500;
            p.Unanswered = 1;
        }) << "No answer from the instrument for 3 s; asked again once";
        QTest::newRow("asked again, next request not out yet") << With([](auto& p) {
            p.SilentMs = 4200;
            p.Unanswered = 2;
        }) << "No answer from the instrument for 4 s; asked again 2 times";
        QTest::newRow("request not taken") << With([](auto& p) {
            p.Sweeps = 2;
            p.UnwrittenMs = 1500;
        }) << "The device on /dev/pts/7 takes no request: nothing could be written for 1 s";
        QTest::newRow("request taken slowly") << With([](auto& p) {
            p.Sweeps = 2;
            p.UnwrittenMs = 999;
        }) << "Sweeping on /dev/pts/7 (2 sweeps)";
        QTest::newRow("stalled reply") << With([](auto& p) {
            p.Awaiting = true;
            p.Received = 1990;
            p.SilentMs = 1000;
        }) << "Reply incomplete: 1990 of 2000 bytes, nothing more for 1 s";
        QTest::newRow("silence beats an older problem") << With([](auto& p) {
            p.Problem = TLineProblem::Surplus;
            p.Surplus = 5;
            p.Awaiting = true;
            p.SilentMs = 3000;
        }) << "No answer from the instrument for 3 s";
        QTest::newRow("not quiet yet")
            << With([](auto& p) { p.UnquietMs = 1999; }) << "Sweeping on /dev/pts/7 (0 sweeps)";
        QTest::newRow("never quiet") << With([](auto& p) {
            p.UnquietMs = 2000;
            p.Problem = TLineProblem::Foreign;
        })
                                     << "The line does not go quiet: the device on /dev/pts/7 keeps sending "
                                        "without being asked. Is the "
                                        "right port selected?";
    }

    void text() {
        QFETCH(TSweepProgress, progress);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvi::SweepStatusText(progress, "/dev/pts/7")), text);
    }
};

QTEST_APPLESS_MAIN(TestSweepStatus)
} // namespace test_sweepstatus
#include "test_sweepstatus.moc"
