// SPDX-License-Identifier: GPL-3.0-or-later
// What the plot shows around its curves: the frequency axis under it (at the columns of its
// frequencies, over the sweep on screen or a reference alone, in the saved picture, switched off
// through the View menu and remembered, on request logarithmic), and the legend above it while a
// reference is shown.
#include "../formdriver.h"
#include "core/frequencyaxis.h"
#include "core/plotgeometry.h"
#include "core/referencevalues.h"
#include "gui/mainform.h"
#include "gui/plotrenderer.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <set>

namespace test_annotations {

namespace {

constexpr QRgb kBackground = qRgb(220, 220, 220);
const QRgb kFrameGreen = qRgb(0, 128, 0);
const orvi::PlotFrame kFrame = orvi::FrameForPanel(1168, 550);
const orvi::TAxisPlace kAxis = orvi::AxisPlace(kFrame);
// 1 to 26 MHz in 500 steps: point i lies at 1 + 0.05 i MHz, each whole MHz on a point.
const orvi::TSweepRequest kSweep{1000, 26000, 500, 400000000};

QRgb At(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) | 0xFF000000u;
}
QRgb Rgb(TGraphicsColor C) {
    return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                static_cast<int>((C >> 16) & 0xFF));
}

// A dip at point 300 (16 MHz).
void Deliver(TMainForm& Form) {
    DeliverSweep(Form, kSweep, SweepBytes(500, [](int32_t i) {
                     return std::pair{512, 900 - std::abs(i - 300)};
                 }));
}

QAction* Act(const TMainForm& Form, const char* Name) {
    return Control<QAction>(Form, QString::fromLatin1(Name));
}

// The columns of the tick marks: the frame's green in the middle row of the marks.
std::set<int> TickColumns(const QImage& Image) {
    std::set<int> columns;
    const int y = (kAxis.TickFromY + kAxis.TickToY) / 2;
    for (int x = 0; x < Image.width(); ++x)
        if (At(Image, x, y) == kFrameGreen) columns.insert(x);
    return columns;
}

// Columns of ink in the label line between From and To.
std::pair<int, int> InkColumns(const QImage& Image, int From, int To) {
    int left = To + 1, right = From - 1;
    for (int y = kAxis.LabelTop; y < kAxis.LabelTop + 16; ++y)
        for (int x = std::max(0, From); x <= std::min(Image.width() - 1, To); ++x)
            if (At(Image, x, y) != kBackground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Pixels that differ between two pictures of one size, and the rows they lie in.
std::pair<int, std::set<int>> Differing(const QImage& A, const QImage& B) {
    int n = 0;
    std::set<int> rows;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (A.pixel(x, y) != B.pixel(x, y)) {
                ++n;
                rows.insert(y);
            }
    return {n, rows};
}

} // namespace

class TestAnnotations : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A label for every whole MHz, its tick mark at the column the plot geometry gives the point of
    // that frequency, its text centred over it; the unit left of them.
    void axisAtTheColumnsOfItsFrequencies() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        QVERIFY(Act(form, "actFrequencyAxis")->isChecked());
        Deliver(form);
        const QImage picture = form.ComposedPicture();
        std::set<int> expected;
        for (int mhz = 1; mhz <= 26; ++mhz)
            expected.insert(orvi::CurveX(20 * (mhz - 1), 500, kFrame));
        QCOMPARE(TickColumns(picture), expected);
        for (const int x : expected) {
            for (int y = kAxis.TickFromY; y < kAxis.TickToY; ++y)
                QCOMPARE(At(picture, x, y), kFrameGreen);
            QVERIFY(At(picture, x, kAxis.TickToY) != kFrameGreen);
            // Neighbours stand 39.5 px apart: the ink within 19 px belongs to this label.
            const auto [left, right] = InkColumns(picture, x - 19, x + 19);
            QVERIFY2(right >= left, qPrintable(QString::number(x)));
            QVERIFY2(std::abs(left + right - 2 * x) <= 3,
                     qPrintable(QString("%1: %2..%3").arg(x).arg(left).arg(right)));
        }
        const auto [unitLeft, unitRight] = InkColumns(picture, 0, kAxis.UnitRight);
        QVERIFY(unitRight >= unitLeft && unitRight > kAxis.UnitRight - 4);
        // Between the unit and the first label, and right of the last one, nothing.
        const auto [gapLeft, gapRight] = InkColumns(picture, kAxis.UnitRight + 1, kFrame.Left - 12);
        QVERIFY(gapRight < gapLeft);
    }

    // Switched off, the plot is what it was without the axis, pixel for pixel: the plot layer of the
    // same sweep drawn by a renderer of its own with the same markers. On again, the axis is back, and
    // it touches nothing but the band under the bottom line.
    void axisOffIsThePlotWithoutIt() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        Deliver(form);
        ClickPlot(form, Qt::LeftButton, 300);
        ClickPlot(form, Qt::RightButton, 700);
        const QImage on = form.ComposedPicture();
        // View > Frequency axis, through the menu's keys.
        QTest::keyClick(form.windowHandle(), Qt::Key_V, Qt::AltModifier);
        QMenu* view = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(view && view->actions().contains(Act(form, "actFrequencyAxis")));
        QTest::keyClick(view, Qt::Key_F);
        QVERIFY(!view->isVisible());
        QVERIFY(!Act(form, "actFrequencyAxis")->isChecked());
        const QImage off = form.ComposedPicture();

        TPlotRenderer renderer;
        renderer.SetPanelSize(QSize(1168, 550));
        renderer.PaintScale();
        renderer.PaintCurves(form.Points(), 500, {true, false, true, true, false, false});
        renderer.Compose(
            {orvi::ClickIndex(300, 500, 500, kFrame), orvi::ClickIndex(700, 500, 500, kFrame), 300}, 500,
            true);
        QCOMPARE(off, renderer.Picture());
        QVERIFY(TickColumns(off).empty());

        const auto [count, rows] = Differing(on, off);
        QVERIFY(count > 100);
        QVERIFY(*rows.begin() > kFrame.BottomLine());
        Act(form, "actFrequencyAxis")->trigger();
        QCOMPARE(form.ComposedPicture(), on);
    }

    // A reference alone, with no sweep: the axis over the reference's own range, where its curves lie.
    void axisOverAReferenceAlone() {
        const QString path = dir.filePath("alone.s1p");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# MHz S MA R 50\n1 0.5 90\n2 0.1 90\n3 0.5 90\n");
        file.close();
        TStartOptions options;
        options.ReferencePath = path.toStdString();
        TMainForm form(options);
        QVERIFY(ShowActive(form));
        QCOMPARE(form.Session().Reference().Points().size(), size_t{3});
        std::set<int> expected;
        for (int k = 0; k <= 20; ++k)
            expected.insert(*orvi::FrequencyX(1.0 + 0.1 * k, 1.0, 3.0, kFrame));
        QCOMPARE(TickColumns(form.ComposedPicture()), expected);
        // Cleared, nothing is left to give the axis a range.
        Act(form, "actClearReference")->trigger();
        QVERIFY(TickColumns(form.ComposedPicture()).empty());
    }

    // The legend names the live sweep and the reference with samples of their tones, above the plot,
    // only while there is a reference; without one the top band is as before.
    void legendOnlyWithAReference() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        Deliver(form);
        const QImage before = form.ComposedPicture().copy();
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier); // Trace > Store as reference
        QCOMPARE(form.Session().Reference().Points().size(), size_t{500});
        const QImage with = form.ComposedPicture().copy();
        const QRect band(QPoint(kFrame.Left + 10, 0), QPoint(kFrame.RightEdge() - 10, kFrame.Top - 6));
        int live = 0, tone = 0, ink = 0;
        for (int y = 0; y < kFrame.Top - 5; ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (At(with, x, y) == At(before, x, y)) continue;
                QVERIFY2(band.contains(x, y), qPrintable(QString("%1,%2").arg(x).arg(y)));
                ++ink;
                live += At(with, x, y) == Rgb(TPlotRenderer::kSWRColor);
                tone += At(with, x, y) == Rgb(TPlotRenderer::kReferenceColors[cvSWR]);
            }
        QVERIFY2(live >= 40 && tone >= 40 && ink > live + tone + 100,
                 qPrintable(QString("%1 %2 %3").arg(live).arg(tone).arg(ink)));
        // The samples follow the first ticked curve.
        QTest::mouseClick(Control<QCheckBox>(form, "cbSWR"), Qt::LeftButton, {}, QPoint(4, 6));
        int phaseTone = 0;
        for (int y = 0; y < kFrame.Top - 5; ++y)
            for (int x = 0; x < with.width(); ++x)
                phaseTone +=
                    At(form.ComposedPicture(), x, y) == Rgb(TPlotRenderer::kReferenceColors[cvPhase]);
        QVERIFY(phaseTone >= 40);
        QTest::mouseClick(Control<QCheckBox>(form, "cbSWR"), Qt::LeftButton, {}, QPoint(4, 6));

        Act(form, "actClearReference")->trigger();
        QCOMPARE(form.ComposedPicture(), before);
    }

    // The saved picture is the one on screen, axis and all.
    void savedPictureHasTheAxis() {
        const QString path = dir.filePath("plot.png");
        TDialogs::SaveFileNameHook = [&](const QString&, const QString&, const QString&) { return path; };
        TMainForm form;
        QVERIFY(ShowActive(form));
        Deliver(form);
        Act(form, "actSavePlotImage")->trigger();
        TDialogs::SaveFileNameHook = nullptr;
        const QImage saved(path);
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
                 form.ComposedPicture().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(TickColumns(saved).size(), size_t{26});
    }

    // The choice is remembered: a window opened after it was switched off shows no axis.
    void choiceRemembered() {
        TStartOptions options;
        options.SettingsFile = dir.filePath("orvivna.conf").toStdString();
        {
            TMainForm form(options);
            QVERIFY(ShowActive(form));
            Act(form, "actFrequencyAxis")->trigger();
        }
        TMainForm next(options);
        QVERIFY(ShowActive(next));
        QVERIFY(!Act(next, "actFrequencyAxis")->isChecked());
        Deliver(next);
        QVERIFY(TickColumns(next.ComposedPicture()).empty());
        Act(next, "actFrequencyAxis")->trigger();
        QCOMPARE(TickColumns(next.ComposedPicture()).size(), size_t{26});
    }

    // View > Logarithmic frequency axis over 1-26 MHz: the tick marks at the columns of 1 to 10 and
    // 20 MHz's logarithms (a decade is about 700 pixels wide, room for each digit's label), the curve's
    // vertices at their frequencies' columns, and a click on the column of 10 MHz puts marker 1 on the point
    // of 10 MHz; remembered, and off again the plot is the linear one pixel for pixel.
    void logarithmicAxis() {
        TStartOptions options;
        options.SettingsFile = dir.filePath("log.conf").toStdString();
        std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>(options);
        QVERIFY(ShowActive(*form));
        Deliver(*form);
        const QImage linear = form->ComposedPicture();
        auto* log = Act(*form, "actLogFrequency");
        QVERIFY(log && !log->isChecked());
        log->trigger();
        const QImage picture = form->ComposedPicture();
        const auto column = [](double MHz) {
            return kFrame.Left + 1 +
                   static_cast<int>(std::lround(kFrame.ClientWidth * std::log(MHz) / std::log(26.0)));
        };
        std::set<int> expected;
        for (const double mhz : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 20.0})
            expected.insert(column(mhz));
        QCOMPARE(TickColumns(picture), expected);
        // The SWR curve's vertices on their frequencies' log columns (point i at 1 + 0.05 i MHz).
        orvi::PlotFrame frame = kFrame;
        frame.LogFrequency = true;
        frame.LogStartMHz = 1.0;
        frame.LogEndMHz = 26.0;
        for (const int i : {20, 100, 250, 300, 420}) {
            const int x = orvi::CurveX(i, 500, frame);
            QVERIFY(std::abs(x - column(1.0 + 0.05 * i)) <= 1);
            QVERIFY(x != orvi::CurveX(i, 500, kFrame));
            QCOMPARE(At(picture, x, orvi::CurveY(orvi::PlotScale::SWR, form->Points().Get(i)->FSWR, frame)),
                     Rgb(TPlotRenderer::kSWRColor));
        }
        ClickPlot(*form, Qt::LeftButton, column(10.0) - 1);
        QCOMPARE(Control<QLabel>(*form, "marker1_F")->text(), QString("10.000"));
        form.reset();
        TMainForm next(options);
        QVERIFY(ShowActive(next));
        QVERIFY(Act(next, "actLogFrequency")->isChecked());
        Deliver(next);
        QCOMPARE(TickColumns(next.ComposedPicture()), expected);
        Act(next, "actLogFrequency")->trigger();
        QCOMPARE(next.ComposedPicture(), linear);
    }
};

QTEST_MAIN(TestAnnotations)
} // namespace test_annotations
#include "test_annotations.moc"
