// SPDX-License-Identifier: GPL-3.0-or-later
// The plot view on its own, without the window: a session, the view and the three widgets its delta
// line keeps clear of. Clicks, keys and Escape move the session's markers; the view says so and
// draws only when refreshed, with the curves it was told.
#include "../formdriver.h"
#include "core/curves.h"
#include "core/markers.h"
#include "core/plotgeometry.h"
#include "core/preferences.h"
#include "gui/plotview.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace test_plotview {

namespace {

const QRgb kBlue = qRgb(0, 0, 0xFF);
const orvi::TSweepRequest kSweep{100, 30000, 500, 400000000};

int BlueInColumn(const QImage& Picture, int X) {
    int n = 0;
    for (int y = 0; y < Picture.height(); ++y)
        n += (Picture.pixel(X, y) | 0xFF000000u) == kBlue ? 1 : 0;
    return n;
}

// Graphics colours are stored blue-green-red, low byte red.
int CountColour(const QImage& Picture, TGraphicsColor Colour) {
    const QRgb wanted = qRgb(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            n += (Picture.pixel(x, y) | 0xFF000000u) == wanted ? 1 : 0;
    return n;
}

// A session and its plot in a plain widget, with the siblings the delta line needs.
struct TRig {
    TSession Session{orvi::TPreferences{}, QString()};
    QWidget Area;
    TPlotView* View;
    QSignalSpy Placed;
    QSignalSpy Passes;

    TRig()
        : View(new TPlotView(Session, &Area)), Placed(View, &TPlotView::MarkerPlaced),
          Passes(View, &TPlotView::PassWanted) {
        Area.resize(900, 600);
        View->setGeometry(0, 0, 800, 400);
        auto* values = new QWidget(&Area);
        values->setGeometry(0, 450, 500, 100);
        auto* calc = new QWidget(&Area);
        calc->setGeometry(810, 0, 80, 100);
        auto* edges = new QLabel(&Area);
        edges->setGeometry(0, 560, 500, 20);
        View->CreateDeltaLine(values, calc, edges);
        // Every pass the view asks for is run and shown, as the window does.
        QObject::connect(View, &TPlotView::PassWanted, View, [this] {
            Session.Process();
            View->Refresh();
        });
    }

    bool Show() {
        Area.show();
        Area.activateWindow();
        const bool active = QTest::qWaitForWindowActive(&Area);
        // What showing it asked for (its first size) is not what the tests look for.
        Placed.clear();
        Passes.clear();
        return active;
    }

    void Deliver() {
        const std::vector<uint8_t> bytes = SweepBytes(kSweep.Steps, [](int32_t i) {
            return std::pair{512, 900 - std::abs(i - 300)};
        });
        Session.Link().ProcessData(kSweep, bytes.data());
        QCoreApplication::sendPostedEvents(&Session, TSession::VNA_PROCESSDATA);
        View->Refresh();
    }

    int32_t PointAt(int X) const {
        return orvi::ClickIndex(X, kSweep.Steps, Session.Measurement().Points().Count(),
                                orvi::FrameForPanel(View->width(), View->height()));
    }
};

} // namespace

class TestPlotView : public QObject {
    Q_OBJECT

private slots:
    void clickPlacesMarkerThroughSession() {
        TRig rig;
        QVERIFY(rig.Show());
        rig.Deliver();
        QCOMPARE(rig.View->objectName(), QStringLiteral("Panel"));
        QCOMPARE(rig.Session.Markers().Index(1), -1);
        const int32_t index = rig.PointAt(300);
        QVERIFY(index > 0);

        QTest::mouseClick(rig.View, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        QCOMPARE(rig.Session.Markers().Index(1), index);
        QCOMPARE(rig.Placed.count(), 1);
        QCOMPARE(rig.Placed.at(0).at(0).value<int32_t>(), index);
        QCOMPARE(rig.Passes.count(), 1);
        const int column = rig.View->MarkerColumn(index);
        QVERIFY(BlueInColumn(rig.View->Picture(), column) > 100);

        QTest::mouseClick(rig.View, Qt::RightButton, Qt::NoModifier, QPoint(600, 100));
        QCOMPARE(rig.Session.Markers().Index(2), rig.PointAt(600));
        QCOMPARE(rig.Session.Markers().Index(1), index);
        // Both markers on: the delta line reads one against the other.
        QVERIFY(!rig.Area.findChild<QLabel*>("lblMarkerDelta")->text().isEmpty());
    }

    void keysStepAndEscapeClears() {
        TRig rig;
        QVERIFY(rig.Show());
        rig.Deliver();
        QTest::mouseClick(rig.View, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        const int32_t index = rig.Session.Markers().Index(1);
        QTRY_VERIFY(rig.View->hasFocus());

        QTest::keyClick(rig.Area.windowHandle(), Qt::Key_Right);
        QCOMPARE(rig.Session.Markers().Index(1), index + 1);
        QTest::keyClick(rig.Area.windowHandle(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(rig.Session.Markers().Index(1), index + 1 - orvi::kMarkerBigStep);
        QTest::keyClick(rig.Area.windowHandle(), Qt::Key_Escape);
        QCOMPARE(rig.Session.Markers().Index(1), -1);
        QCOMPARE(rig.Placed.count(), 4);
        QCOMPARE(rig.Placed.last().at(0).value<int32_t>(), -1);
        QCOMPARE(rig.View->MarkerColumn(rig.Session.Markers().Index(1)), -1);
    }

    void nothingBeforeData() {
        TRig rig;
        QVERIFY(rig.Show());
        rig.View->Refresh();
        const QImage before = rig.View->Picture();
        QTest::mouseClick(rig.View, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        QTest::mouseClick(rig.View, Qt::MiddleButton, Qt::NoModifier, QPoint(300, 100));
        QCOMPARE(rig.Session.Markers().Index(1), -1);
        QCOMPARE(rig.Placed.count(), 0);
        QCOMPARE(rig.Passes.count(), 0);
        QCOMPARE(rig.View->Picture(), before);
    }

    // The curves drawn are those the owner told, from the next refresh on.
    void drawsTheCurvesItIsTold() {
        TRig rig;
        QVERIFY(rig.Show());
        TPlotChoices choices;
        choices.Curves[cvSWR] = true;
        rig.View->SetChoices(choices);
        rig.Deliver();
        const int before = CountColour(rig.View->Picture(), TPlotRenderer::kRLColor);
        choices.Curves[cvRL] = true;
        rig.View->SetChoices(choices);
        QCOMPARE(CountColour(rig.View->Picture(), TPlotRenderer::kRLColor), before);
        rig.View->Refresh();
        QVERIFY(CountColour(rig.View->Picture(), TPlotRenderer::kRLColor) > before + 100);
    }
};

QTEST_MAIN(TestPlotView)
} // namespace test_plotview
#include "test_plotview.moc"
