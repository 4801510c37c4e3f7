// SPDX-License-Identifier: GPL-3.0-or-later
// Where the controls go for the size of the window: the design places at the design size, anchoring
// when wider, the column layout when narrower than the bottom row, and every control inside.
#include "core/windowlayout.h"
#include "tests/metatypes.h"

#include <QtTest>

namespace test_windowlayout {

using orvi::TRect;

namespace {

// The top row from Start to Zoom, which never moves.
constexpr TRect kTopRow{8, 8, 776, 25};

bool Inside(const TRect& R, int W, int H) {
    return R.Left >= 0 && R.Top >= 0 && R.Right() <= W && R.Bottom() <= H;
}
bool Overlap(const TRect& A, const TRect& B) {
    return A.Left < B.Right() && B.Left < A.Right() && A.Top < B.Bottom() && B.Top < A.Bottom();
}
QString Text(const TRect& R) {
    return QString("%1,%2 %3x%4").arg(R.Left).arg(R.Top).arg(R.Width).arg(R.Height);
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT

private slots:
    void designSizeIsTheFormDescription() {
        QCOMPARE(orvi::LayOutWindow(1217, 782), orvi::kDesignLayout);
        QCOMPARE(orvi::kDesignLayout[orvi::mvPanel], (TRect{8, 39, 1168, 550}));
    }

    // Wider and lower than designed: group boxes keep their distance to the bottom edge, the panel
    // to all four edges, the status text ends 8 pixels from the right edge.
    void wideAnchoring() {
        const orvi::TWindowLayout l = orvi::LayOutWindow(1100, 700);
        QCOMPARE(l[orvi::mvPanel], (TRect{8, 39, 1100 - 8 - 41, 700 - 39 - 193}));
        QCOMPARE(l[orvi::mvValues], (TRect{159, 676 - 82, 534, 98}));
        QCOMPARE(l[orvi::mvPlot], (TRect{699, 644 - 82, 181, 134}));
        QCOMPARE(l[orvi::mvCalc], (TRect{882, 676 - 82, 185, 98}));
        QCOMPARE(l[orvi::mvProgress], orvi::kDesignLayout[orvi::mvProgress]);
        QCOMPARE(l[orvi::mvStatus], (TRect{910, 11, 1100 - 910 - 8, 15}));
    }

    void everyControlInside_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("narrow"); // plot and calculator frames in a column right of the plot
        QTest::newRow("design") << 1217 << 782 << false;
        QTest::newRow("large") << 1900 << 1000 << false;
        QTest::newRow("bottom row just fits") << 1075 << 600 << false;
        QTest::newRow("1024x600 less a title bar") << 1024 << 570 << true;
        QTest::newRow("2x on 1920x1080") << 960 << 510 << true;
        QTest::newRow("1.5x on 1366x768") << 910 << 482 << true;
        QTest::newRow("800x480 less title and menu bars") << 800 << 400 << true;
        QTest::newRow("the smallest")
            << orvi::MinimumContentSize().Width << orvi::MinimumContentSize().Height << true;
        QTest::newRow("wide and low") << 1300 << orvi::MinimumContentSize().Height << false;
    }

    // Nothing leaves the area, nothing covers another control, the plot keeps a readable size.
    void everyControlInside() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, narrow);
        const orvi::TWindowLayout l = orvi::LayOutWindow(w, h);
        std::vector<TRect> all(l.begin(), l.end());
        all.push_back(kTopRow);
        // The band edges' read-out, where there is room for it.
        if (const TRect edges = orvi::BandEdgesPlace(l); edges.Height > 0) all.push_back(edges);
        for (size_t i = 0; i < all.size(); ++i) {
            QVERIFY2(Inside(all[i], w, h), qPrintable(Text(all[i])));
            for (size_t j = i + 1; j < all.size(); ++j)
                QVERIFY2(!Overlap(all[i], all[j]), qPrintable(Text(all[i]) + " / " + Text(all[j])));
        }
        QVERIFY(l[orvi::mvPanel].Width >= 300 && l[orvi::mvPanel].Height >= 150);
        QVERIFY(l[orvi::mvStatus].Width >= 150);
        // the group boxes keep their size
        for (int m : {orvi::mvSettings, orvi::mvValues, orvi::mvPlot, orvi::mvCalc}) {
            QCOMPARE(l[m].Width, orvi::kDesignLayout[m].Width);
            QCOMPARE(l[m].Height, orvi::kDesignLayout[m].Height);
        }
        // the values frame stays at the bottom edge in both arrangements
        QCOMPARE(l[orvi::mvValues].Bottom(), h - 8);
        QCOMPARE(l[orvi::mvCalc].Top < l[orvi::mvValues].Top, narrow);
    }

    // Two lines just above the values frame in the strip below the plot; in the narrow arrangement
    // below the calculator frame, up to four lines, or none where two do not fit.
    void bandEdgesPlace_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<TRect>("place");
        QTest::newRow("design") << 1217 << 782 << TRect{159, 644, 534, 30};
        QTest::newRow("large") << 1900 << 1000 << TRect{159, 862, 534, 30};
        QTest::newRow("narrow, room for four lines") << 1024 << 570 << TRect{831, 283, 185, 60};
        QTest::newRow("narrow, room for two") << 1024 << 425 << TRect{831, 283, 185, 30};
        QTest::newRow("the smallest") << orvi::MinimumContentSize().Width << orvi::MinimumContentSize().Height
                                      << TRect{orvi::MinimumContentSize().Width - 193, 283, 185, 0};
    }

    void bandEdgesPlace() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(TRect, place);
        QCOMPARE(orvi::BandEdgesPlace(orvi::LayOutWindow(w, h)), place);
    }

    // Below the smallest size the places of the smallest size are kept (the window scrolls or
    // clips); the minimum asked for never exceeds the room and is the design minimum where it fits.
    void minimumSize() {
        const orvi::TSize least = orvi::MinimumContentSize();
        QVERIFY(least.Width <= 800 && least.Height <= 400);
        QCOMPARE(orvi::LayOutWindow(500, 300), orvi::LayOutWindow(least.Width, least.Height));
        QCOMPARE(orvi::MinimumSizeFor({1920, 1050}), (orvi::TSize{900, 600}));
        QCOMPARE(orvi::MinimumSizeFor({1024, 570}), (orvi::TSize{900, 570}));
        QCOMPARE(orvi::MinimumSizeFor({800, 420}), (orvi::TSize{800, 420}));
        QCOMPARE(orvi::MinimumSizeFor({640, 300}), (orvi::TSize{640, 300}));
    }
};

QTEST_GUILESS_MAIN(TestWindowLayout)
} // namespace test_windowlayout
#include "test_windowlayout.moc"
