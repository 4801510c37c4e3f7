// SPDX-License-Identifier: GPL-3.0-or-later
// Markers by hand in the window, through mouse and key events: dragging, stepping, Escape, the note
// under the mouse and its first-time hint, the delta line, the markers kept through Zoom and Zoom
// back, and the Markers menu's typed frequencies and searches by the keyboard alone.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/markers.h"
#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/tuning.h"
#include "core/windowlayout.h"
#include "gui/dialogs.h"
#include "gui/mainform.h"
#include "sim/model.h"
#include "sim/request.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_markerhand {

namespace sim = orvi::sim;

namespace {

// The marker lines' blue.
const QRgb kBlue = qRgb(0, 0, 0xFF);

// A sweep from 0.1 to 30 MHz of 500 points; its SWR falls to point 300.
const orvi::TSweepRequest kSweep{100, 30000, 500, 400000000};
std::vector<uint8_t> Dip(int32_t Steps) {
    return SweepBytes(Steps, [](int32_t i) { return std::pair{512, 900 - std::abs(i - 300)}; });
}

QWidget* Panel(const TMainForm& Form) {
    return Control<QWidget>(Form, "Panel");
}

orvi::PlotFrame Frame(const TMainForm& Form) {
    return orvi::FrameForPanel(Panel(Form)->width(), Panel(Form)->height());
}

// The column of the marker line of point I of the sweep on screen; -1 for none, as the window says
// for a marker that is off.
int Column(const TMainForm& Form, int I) {
    return I < 0 ? -1 : orvi::MarkerLineX(I, Form.Session().Measurement().Request().Steps, Frame(Form));
}

// The point a click at X finds with the window at its design size and 500 points.
int PointAtDesign(int X) {
    return orvi::ClickIndex(X, 500, 500, orvi::FrameForPanel(1168, 550));
}

// The point under panel column X, as a click finds it.
int PointAt(const TMainForm& Form, int X) {
    return orvi::ClickIndex(X, Form.Session().Measurement().Request().Steps, Form.Points().Count(),
                            Frame(Form));
}

QString Text(const TMainForm& Form, const char* Name) {
    return Control<QLabel>(Form, Name)->text();
}

QString FreqText(const TMainForm& Form, int I) {
    return QString::fromStdString(orvi::FormatFixed(Form.Points().Get(I)->FFrequency, 3));
}

// A shown, active window (sweeping when Start), with the dip on screen; null when it never came up.
std::unique_ptr<TMainForm> SweptForm(const TStartOptions& Options = {}, bool Start = false) {
    auto form = std::make_unique<TMainForm>(Options);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) return nullptr;
    if (Start) {
        Control<QPushButton>(*form, "btnStart")->click();
        if (!form->Session().Running()) return nullptr;
    }
    DeliverSweep(*form, kSweep, Dip(kSweep.Steps));
    return form;
}

// A key as the keyboard gives it: to the window, which hands it to the widget with the focus.
void Key(TMainForm& Form, Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(Form.windowHandle(), K, M);
}

int BlueInColumn(const QImage& Picture, int X) {
    int n = 0;
    for (int y = 0; y < Picture.height(); ++y)
        n += (Picture.pixel(X, y) | 0xFF000000u) == kBlue ? 1 : 0;
    return n;
}

// The value of a read-out label.
double Value(const TMainForm& Form, const char* Name) {
    return Text(Form, Name).toDouble();
}

} // namespace

class TestMarkerHand : public QObject {
    Q_OBJECT

private slots:
    // The markers by the keyboard alone on the simulated multi-band antenna, 1-30 MHz: Ctrl+1 puts
    // marker 1 at a typed frequency (a comma taken as the point) and gives the plot the focus, so
    // that the arrows move it on; F3 and Shift+F3 go to the next and previous dip of the SWR, F4 to
    // the peak between, F5 to X = 0, F6 to a typed SWR; a frequency outside the sweep is refused,
    // and a search that finds nothing says so. A double click on a marker's row asks its frequency.
    void markersByTheKeyboard() {
        TSimWindow form(sim::TLoadModel::MultiBand);
        QVERIFY(ShowActive(form));
        QVERIFY(EnterSetting(form, "eFstart", "1"));
        QVERIFY(EnterSetting(form, "eFend", "30"));
        QVERIFY(StartSweeping(form, 500));
        Control<QPushButton>(form, "btnStart")->click(); // stopped: the sweep on screen stays
        QStringList prompts, errors;
        QString typed;
        TDialogs::TextPromptHook = [&](const QString& P) {
            prompts << P;
            return std::optional<QString>(typed);
        };
        TDialogs::ErrorBoxHook = [&](const QString& M) { errors << M; };
        const auto key = [&](Qt::Key Key, Qt::KeyboardModifiers Held = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Key, Held);
        };
        const auto at = [&] { return Text(form, "marker1_F").toDouble(); };
        Control<QWidget>(form, "eSteps")->setFocus();
        typed = "14,2";
        key(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(prompts, QStringList{"Frequency of marker 1 in MHz:"});
        const int index = orvi::NearestPoint(14.2, 1000, 30000, 500);
        QCOMPARE(Text(form, "marker1_F"), FreqText(form, index));
        QVERIFY(Panel(form)->hasFocus());
        key(Qt::Key_Right);
        QCOMPARE(Text(form, "marker1_F"), FreqText(form, index + 1));

        key(Qt::Key_F3);
        QVERIFY2(std::abs(at() - 21.2) < 0.3, qPrintable(Text(form, "marker1_F")));
        key(Qt::Key_F3, Qt::ShiftModifier);
        QVERIFY2(std::abs(at() - 14.2) < 0.3, qPrintable(Text(form, "marker1_F")));
        key(Qt::Key_F4);
        QVERIFY2(at() > 14.5 && at() < 21.0, qPrintable(Text(form, "marker1_F")));
        const double peak = at();
        key(Qt::Key_F5, Qt::ShiftModifier); // back to X = 0, at or below the dip
        QVERIFY2(at() < peak && at() > 13.5, qPrintable(Text(form, "marker1_F")));
        typed = "2";
        key(Qt::Key_F6);
        QVERIFY2(std::abs(Text(form, "marker1_SWR").toDouble() - 2.0) < 0.35,
                 qPrintable(Text(form, "marker1_SWR")));
        // The last dip, and none beyond it.
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_F3);
        QVERIFY2(std::abs(at() - 28.5) < 0.5, qPrintable(Text(form, "marker1_F")));
        const QString last = Text(form, "marker1_F");
        key(Qt::Key_F3);
        QCOMPARE(Text(form, "marker1_F"), last);
        QVERIFY2(form.StatusText().contains("Marker 1: no minimum of SWR further up"),
                 qPrintable(form.StatusText()));

        // Marker 2 outside the sweep: refused, nothing moved.
        typed = "45";
        key(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(errors, QStringList{"Marker 2 goes on a frequency of the sweep on screen, 1 to 30 MHz."});
        QCOMPARE(Text(form, "marker2_F"), QString());
        // A double click on marker 2's row asks its frequency as well.
        typed = "21.2";
        QTest::mouseDClick(Control<QLabel>(form, "marker2_SWR"), Qt::LeftButton);
        QCOMPARE(prompts.last(), QString("Frequency of marker 2 in MHz:"));
        QCOMPARE(Text(form, "marker2_F"), FreqText(form, orvi::NearestPoint(21.2, 1000, 30000, 500)));
        TDialogs::TextPromptHook = nullptr;
        TDialogs::ErrorBoxHook = nullptr;
    }

    // A marker follows the mouse while the button that placed it is held: at each move it stands on
    // the point under the cursor (beyond the plot's sides, on the end point), its read-out and line
    // following at once; the release leaves it there, and later moves only hover.
    void drag_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("path"); // press at the first column, move through the rest
        QTest::addColumn<int>("index");       // where the marker ends
        QTest::newRow("left, to the right") << int(Qt::LeftButton) << QList<int>{300, 350, 451, 584} << 250;
        QTest::newRow("left, back and forth") << int(Qt::LeftButton) << QList<int>{700, 200, 900, 93} << 2;
        QTest::newRow("right, to the left")
            << int(Qt::RightButton) << QList<int>{800, 600, 401} << PointAtDesign(401);
        QTest::newRow("left, past the right side")
            << int(Qt::LeftButton) << QList<int>{900, 1100, 1300} << 499;
        QTest::newRow("right, past the left side") << int(Qt::RightButton) << QList<int>{300, 30} << 0;
        QTest::newRow("left, from a margin in")
            << int(Qt::LeftButton) << QList<int>{50, 95} << PointAtDesign(95);
    }
    void drag() {
        QFETCH(int, button);
        QFETCH(QList<int>, path);
        QFETCH(int, index);
        auto form = SweptForm();
        QVERIFY(form);
        const bool left = button == Qt::LeftButton;
        // the other marker, placed first, stays where it is
        ClickPlot(*form, left ? Qt::RightButton : Qt::LeftButton, 1000, 200);
        const int other = left ? form->Marker2Column() : form->Marker1Column();
        QVERIFY(other > 0);

        const auto b = Qt::MouseButton(button);
        QTest::mousePress(Panel(*form), b, {}, QPoint(path.front(), 200));
        for (int x : path.mid(1)) {
            QTest::mouseMove(Panel(*form), QPoint(x, 150));
            const int at = orvi::DragIndex(x, 500, 500, Frame(*form));
            const int shown = left ? form->Marker1Column() : form->Marker2Column();
            QCOMPARE(shown, Column(*form, at));
            if (x >= 90 && x <= 1078) QCOMPARE(at, PointAt(*form, x)); // the point a click there finds
            QCOMPARE(Text(*form, left ? "marker1_F" : "marker2_F"), FreqText(*form, at));
            if (orvi::MarkerLineShown(at, 500)) QVERIFY(BlueInColumn(form->ComposedPicture(), shown) > 100);
            // The note beside the cursor reads the dragged point, inside the plot even past its edge.
            auto* note = Control<QLabel>(*form, "PlotHover");
            QVERIFY(note->isVisible());
            QCOMPARE(note->text(), QString::fromStdString(orvi::HoverText(*form->Points().Get(at))));
            QVERIFY(Panel(*form)->rect().contains(note->geometry()));
        }
        QTest::mouseRelease(Panel(*form), b, {}, QPoint(path.back(), 150));
        QCOMPARE(left ? form->Marker1Column() : form->Marker2Column(), Column(*form, index));
        QCOMPARE(left ? form->Marker2Column() : form->Marker1Column(), other);
        // Released, the mouse moves freely.
        QTest::mouseMove(Panel(*form), QPoint(640, 150));
        QCOMPARE(left ? form->Marker1Column() : form->Marker2Column(), Column(*form, index));
    }

    // A move with another button held, or with the button of the other marker, drags nothing.
    void dragNeedsItsButton() {
        auto form = SweptForm();
        QVERIFY(form);
        ClickPlot(*form, Qt::LeftButton, 300);
        ClickPlot(*form, Qt::RightButton, 700);
        const int m1 = form->Marker1Column(), m2 = form->Marker2Column();
        QTest::mousePress(Panel(*form), Qt::MiddleButton, {}, QPoint(500, 100));
        QTest::mouseMove(Panel(*form), QPoint(900, 100));
        QTest::mouseRelease(Panel(*form), Qt::MiddleButton, {}, QPoint(900, 100));
        QCOMPARE(form->Marker1Column(), m1);
        QCOMPARE(form->Marker2Column(), m2);
    }

    // With the plot focused by a click, the arrows step the marker placed last one point, Shift ten,
    // and stop at the first and the last point; Escape clears it. The other marker stays.
    void keys_data() {
        QTest::addColumn<int>("button"); // of the last click
        QTest::addColumn<int>("start");  // the point it placed
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("index"); // -1: cleared
        const int R = Qt::Key_Right, L = Qt::Key_Left, E = Qt::Key_Escape;
        QTest::newRow("right") << int(Qt::LeftButton) << 100 << QList<int>{R} << false << 101;
        QTest::newRow("left") << int(Qt::LeftButton) << 100 << QList<int>{L} << false << 99;
        QTest::newRow("right, three times")
            << int(Qt::LeftButton) << 100 << QList<int>{R, R, R} << false << 103;
        QTest::newRow("shift right") << int(Qt::LeftButton) << 100 << QList<int>{R} << true << 110;
        QTest::newRow("shift left twice") << int(Qt::LeftButton) << 100 << QList<int>{L, L} << true << 80;
        QTest::newRow("left at the first point") << int(Qt::LeftButton) << 0 << QList<int>{L} << false << 0;
        QTest::newRow("right at the last point")
            << int(Qt::LeftButton) << 499 << QList<int>{R} << false << 499;
        QTest::newRow("shift right to the last")
            << int(Qt::LeftButton) << 495 << QList<int>{R} << true << 499;
        QTest::newRow("shift left to the first") << int(Qt::LeftButton) << 4 << QList<int>{L} << true << 0;
        QTest::newRow("from the first point") << int(Qt::LeftButton) << 0 << QList<int>{R} << false << 1;
        QTest::newRow("marker 2") << int(Qt::RightButton) << 250 << QList<int>{L} << false << 249;
        QTest::newRow("escape") << int(Qt::LeftButton) << 250 << QList<int>{E} << false << -1;
        QTest::newRow("escape marker 2") << int(Qt::RightButton) << 250 << QList<int>{E} << false << -1;
        QTest::newRow("escape, then arrows")
            << int(Qt::RightButton) << 250 << QList<int>{E, R, L} << false << -1;
    }
    void keys() {
        QFETCH(int, button);
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(bool, shift);
        QFETCH(int, index);
        auto form = SweptForm();
        QVERIFY(form);
        const bool left = button == Qt::LeftButton;
        ClickPlot(*form, left ? Qt::RightButton : Qt::LeftButton, Column(*form, 400));
        const int other = left ? form->Marker2Column() : form->Marker1Column();
        ClickPlot(*form, Qt::MouseButton(button), Column(*form, start));
        QCOMPARE(left ? form->Marker1Column() : form->Marker2Column(), Column(*form, start));
        QVERIFY(Panel(*form)->hasFocus());
        for (int k : keys)
            Key(*form, Qt::Key(k), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(left ? form->Marker1Column() : form->Marker2Column(), Column(*form, index));
        QCOMPARE(Text(*form, left ? "marker1_F" : "marker2_F"),
                 index < 0 ? QString() : FreqText(*form, index));
        QCOMPARE(left ? form->Marker2Column() : form->Marker1Column(), other);
    }

    // Keys reach the plot only once it has the focus; Alt+Left stays Zoom back's.
    void keysNeedTheFocus() {
        auto form = SweptForm();
        QVERIFY(form);
        ClickPlot(*form, Qt::LeftButton, Column(*form, 100));
        auto* edit = Control<QWidget>(*form, "eSteps");
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        Key(*form, Qt::Key_Right);
        Key(*form, Qt::Key_Escape);
        QCOMPARE(form->Marker1Column(), Column(*form, 100));
        // Back to the plot by a click, which places the marker anew.
        ClickPlot(*form, Qt::LeftButton, Column(*form, 100));
        Key(*form, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(form->Marker1Column(), Column(*form, 100));
    }

    // Taking the focus changes nothing on screen: the panel looks the same focused and not.
    void focusLeavesTheLook() {
        auto form = SweptForm();
        QVERIFY(form);
        ClickPlot(*form, Qt::LeftButton, Column(*form, 100));
        QVERIFY(Panel(*form)->hasFocus());
        QWidget* edit = Control<QWidget>(*form, "eSteps");
        const QImage focused = Panel(*form)->grab().toImage();
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return !Panel(*form)->hasFocus(); }));
        QCOMPARE(Panel(*form)->grab().toImage(), focused);
        QCOMPARE(Panel(*form)->focusPolicy(), Qt::ClickFocus); // the tab order stays as it was
    }

    // The note under the mouse: the frequency and SWR of the point there, and how markers are worked
    // until one is placed, which the settings then keep. The plot's picture never holds it.
    void hover() {
        QTemporaryDir dir;
        TStartOptions options;
        options.SettingsFile = dir.filePath("orvivna.conf").toStdString();
        const QString hint = QString::fromUtf8(orvi::kMarkerHint);
        {
            auto form = std::make_unique<TMainForm>(options);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            auto* note = Control<QLabel>(*form, "PlotHover");
            QVERIFY(note && !note->isVisible());
            // Before any sweep: the hint alone.
            QTest::mouseMove(Panel(*form), QPoint(500, 200));
            QVERIFY(note->isVisible());
            QCOMPARE(note->text(), hint);

            DeliverSweep(*form, kSweep, Dip(kSweep.Steps));
            const QImage picture = form->ComposedPicture();
            QTest::mouseMove(Panel(*form), QPoint(584, 200));
            const TVNAEntry& p = *form->Points().Get(PointAt(*form, 584));
            QCOMPARE(note->text(), QString::fromStdString(orvi::HoverText(p)) + "\n" + hint);
            QVERIFY(note->text().startsWith(FreqText(*form, 250) + " MHz   SWR "));
            QCOMPARE(form->ComposedPicture(), picture);
            // It stays inside the plot, clear of the cursor.
            QVERIFY(Panel(*form)->rect().contains(note->geometry()));
            QVERIFY(!note->geometry().contains(QPoint(584, 200)));
            QTest::mouseMove(Panel(*form), QPoint(1160, 540));
            QVERIFY(Panel(*form)->rect().contains(note->geometry()));
            // In a side margin there is no point: the hint alone.
            QTest::mouseMove(Panel(*form), QPoint(40, 200));
            QCOMPARE(note->text(), hint);

            // A click marks the point: the note reads it, the hint is gone.
            QTest::mouseMove(Panel(*form), QPoint(300, 200));
            QCOMPARE(note->text(),
                     QString::fromStdString(orvi::HoverText(*form->Points().Get(PointAt(*form, 300)))) +
                         "\n" + hint);
            ClickPlot(*form, Qt::LeftButton, 300, 200);
            QCOMPARE(note->text(),
                     QString::fromStdString(orvi::HoverText(*form->Points().Get(PointAt(*form, 300)))));
            QTest::mouseMove(Panel(*form), QPoint(301, 200));
            QCOMPARE(note->text(),
                     QString::fromStdString(orvi::HoverText(*form->Points().Get(PointAt(*form, 301)))));
            QTest::mouseMove(Panel(*form), QPoint(40, 200));
            QVERIFY(!note->isVisible());
            // The mouse gone from the plot, the note goes too.
            QTest::mouseMove(Panel(*form), QPoint(301, 200));
            QVERIFY(note->isVisible());
            QTest::mouseMove(Control<QWidget>(*form, "btnStart"), QPoint(5, 5));
            QVERIFY(!note->isVisible());
        }
        // A window of the same settings knows the hint was seen.
        auto again = std::make_unique<TMainForm>(options);
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QTest::mouseMove(Panel(*again), QPoint(500, 200));
        QVERIFY(!Control<QLabel>(*again, "PlotHover")->isVisible());
    }

    // A resting mouse: the note reads the point under it in each sweep that comes, also when the SWR
    // there changed or the range did (Zoom back, a typed range), and while a marker is held past the
    // plot's side, its end point.
    void hoverFollowsTheSweep() {
        auto form = SweptForm();
        QVERIFY(form);
        auto* note = Control<QLabel>(*form, "PlotHover");
        const auto firstLine = [&] { return note->text().section(QLatin1Char('\n'), 0, 0); };
        const auto readsPoint = [&](int I) {
            return firstLine() == QString::fromStdString(orvi::HoverText(*form->Points().Get(I)));
        };
        QTest::mouseMove(Panel(*form), QPoint(584, 200));
        const int at = PointAt(*form, 584);
        QVERIFY(readsPoint(at));
        const QString before = firstLine();

        // The dip moved: another SWR at the same point.
        DeliverSweep(*form, kSweep, SweepBytes(500, [](int32_t i) {
            return std::pair{512, 900 - std::abs(i - 250)};
        }));
        QVERIFY(note->isVisible());
        QVERIFY(readsPoint(at));
        QVERIFY(firstLine() != before);

        // Another range: another frequency under the cursor.
        const orvi::TSweepRequest wider{1000, 26000, 500, kSweep.ClockHz};
        DeliverSweep(*form, wider, Dip(500));
        QVERIFY(readsPoint(PointAt(*form, 584)));
        QVERIFY(firstLine().startsWith(FreqText(*form, PointAt(*form, 584)) + " MHz"));

        // Held past the right side, the note stays on the end point through the next sweep.
        QTest::mousePress(Panel(*form), Qt::LeftButton, {}, QPoint(900, 200));
        QTest::mouseMove(Panel(*form), QPoint(1150, 200));
        QVERIFY(readsPoint(499));
        DeliverSweep(*form, kSweep, Dip(500));
        QVERIFY(note->isVisible());
        QVERIFY(readsPoint(499));
        QTest::mouseRelease(Panel(*form), Qt::LeftButton, {}, QPoint(1150, 200));
    }

    // The delta line reads marker 2 against marker 1 of a known load: the simulated parallel RLC,
    // whose |Z| peaks at 200 ohms at 10 MHz. Its differences are those of the marker rows and, within
    // what the instrument's words resolve, of the load itself. Shown only with both markers set, in
    // the gap between the plot and the values frame.
    void delta() {
        namespace sim = orvi::sim;
        const orvi::TSweepRequest request{1000, 30000, 290, 400000000};
        const orvi::TRequestWords words = orvi::RequestWords(request.StartKHz, request.EndKHz, request.Steps,
                                                             orvi::DDSStepPerKHz(request.ClockHz));
        const std::vector<uint8_t> reply = sim::BuildReply({words.Start, request.Steps, words.Step},
                                                           sim::TLoadModel::Parallel, sim::kDefaultClockHz);
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        DeliverSweep(*form, request, reply);
        auto* line = Control<QLabel>(*form, "lblMarkerDelta");
        QVERIFY(line && !line->isVisible());

        // marker 1 at 10 MHz (point 90), marker 2 at 11 MHz (point 100)
        ClickPlot(*form, Qt::LeftButton, Column(*form, 90));
        QVERIFY(!line->isVisible());
        ClickPlot(*form, Qt::RightButton, Column(*form, 100));
        QVERIFY(line->isVisible());
        QCOMPARE(Text(*form, "marker1_F"), QString("10.000"));
        QCOMPARE(Text(*form, "marker2_F"), QString("11.000"));
        const auto swr = [](double Hz) {
            const double g = std::abs(sim::Reflection(sim::TLoadModel::Parallel, Hz));
            return (1 + g) / (1 - g);
        };
        const auto z = [](double Hz) {
            const sim::TComplex g = sim::Reflection(sim::TLoadModel::Parallel, Hz);
            return std::abs(sim::kReferenceOhms * (1.0 + g) / (1.0 - g));
        };
        const QString text = line->text();
        const QRegularExpression format(QString::fromUtf8(
            "^m2\u00A0\u2212\u00A0m1:   \u0394f\u00A0\\+1\\.000\u00A0MHz   \u0394SWR\u00A0([-+][0-9.]+)   "
            "\u0394\\|Z\\|\u00A0([-+][0-9.]+)\u00A0\u03A9$"));
        const QRegularExpressionMatch m = format.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const double dSWR = m.captured(1).toDouble(), dZ = m.captured(2).toDouble();
        QVERIFY(std::abs(dSWR - (Value(*form, "marker2_SWR") - Value(*form, "marker1_SWR"))) <= 0.0101);
        QVERIFY(std::abs(dZ - (Value(*form, "marker2_Z") - Value(*form, "marker1_Z"))) <= 0.0101);
        // One count of the magnitude word (0.06 dB) moves an SWR of 4 to 4.6 by about 0.05, at each
        // marker; |Z| by about 1 ohm.
        QVERIFY2(std::abs(dSWR - (swr(11e6) - swr(10e6))) < 0.1, qPrintable(text));
        QVERIFY2(std::abs(dZ - (z(11e6) - z(10e6))) < 2.0, qPrintable(text));
        QVERIFY(dZ < -80); // from the peak down

        // Where it stands: between the plot and the values frame on one line, over no other control;
        // in the narrow arrangement below the calculator, wrapped; with no room, nowhere.
        const auto clear = [&] {
            for (QWidget* w :
                 Control<QWidget>(*form, "DesignArea")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != line && w->isVisible() && w->geometry().intersects(line->geometry())) return false;
            return true;
        };
        const QRect values = Control<QWidget>(*form, "GroupBox1")->geometry();
        QVERIFY(line->geometry().top() > Panel(*form)->geometry().bottom());
        QVERIFY(line->geometry().bottom() < values.top());
        QVERIFY(clear());
        QCOMPARE(line->height(), line->fontMetrics().height());
        const int menu = form->height() - Control<QWidget>(*form, "DesignArea")->height();
        form->resize(900, 600 + menu);
        const QRect calc = Control<QWidget>(*form, "GroupBox4")->geometry();
        QVERIFY(line->isVisible());
        QVERIFY(calc.left() > Panel(*form)->geometry().right()); // the column arrangement
        QVERIFY(line->geometry().top() > calc.bottom());
        QVERIFY(line->geometry().bottom() < Control<QWidget>(*form, "GroupBox1")->geometry().top());
        QCOMPARE(line->width(), calc.width());
        QVERIFY(line->height() > line->fontMetrics().height());
        QVERIFY(clear());
        const orvi::TSize least = orvi::MinimumContentSize();
        form->setMinimumSize(0, 0);
        form->resize(least.Width, least.Height + menu);
        QVERIFY(!line->isVisible());
        form->resize(1217, 782 + menu);
        QVERIFY(line->isVisible());

        // Marker 1 cleared: the line goes.
        ClickPlot(*form, Qt::LeftButton, 30);
        QVERIFY(!line->isVisible());
    }

    // Zoom narrows to the band between the markers and keeps them: on the first and last points of
    // the next sweep. Zoom back keeps them on their frequencies, at the nearest point of the wider
    // sweep; a marker outside the new range is cleared.
    void zoomKeepsMarkers_data() {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("in order") << false;
        QTest::newRow("marker 2 left of marker 1") << true;
    }
    void zoomKeepsMarkers() {
        QFETCH(bool, reversed);
        const auto sim = StartedSim(NeverAnswers());
        auto form = SweptForm(PortOf(*sim), true);
        QVERIFY(form);
        ClickPlot(*form, reversed ? Qt::RightButton : Qt::LeftButton, Column(*form, 101));
        ClickPlot(*form, reversed ? Qt::LeftButton : Qt::RightButton, Column(*form, 203));
        const QString low = FreqText(*form, 101), high = FreqText(*form, 203);
        const QImage before = form->ComposedPicture();

        QTest::mouseClick(Control<QPushButton>(*form, "btnZoom"), Qt::LeftButton);
        // Until the zoomed sweep comes the picture stays as it was.
        QCOMPARE(form->ComposedPicture(), before);
        const orvi::TSweepRequest zoomed = NextRequest(*form);
        QCOMPARE(orvi::FormatFixed(zoomed.StartKHz / 1000.0, 3), low.toStdString());
        DeliverSweep(*form, zoomed, Dip(zoomed.Steps));
        const int first = reversed ? form->Marker2Column() : form->Marker1Column();
        const int last = reversed ? form->Marker1Column() : form->Marker2Column();
        QCOMPARE(first, Column(*form, 0));
        QCOMPARE(last, Column(*form, zoomed.Steps - 1));
        QCOMPARE(Text(*form, reversed ? "marker2_F" : "marker1_F"), low);
        QCOMPARE(Text(*form, reversed ? "marker1_F" : "marker2_F"), FreqText(*form, zoomed.Steps - 1));
        QVERIFY(std::abs(Value(*form, reversed ? "marker1_F" : "marker2_F") - high.toDouble()) <=
                (zoomed.EndKHz - zoomed.StartKHz) / 1000.0 / zoomed.Steps);

        // The low marker stepped to point 10 of the zoomed sweep, then Zoom back: it stays on that
        // frequency, at the nearest point of the full sweep; the high one on its own.
        ClickPlot(*form, reversed ? Qt::RightButton : Qt::LeftButton, Column(*form, 0));
        for (int i = 0; i < 10; ++i)
            Key(*form, Qt::Key_Right);
        const double stepped = form->Points().Get(10)->FFrequency;
        Control<QAction>(*form, "actZoomBack")->trigger();
        DeliverSweep(*form, NextRequest(*form), Dip(500));
        const int expected = static_cast<int>(orvi::Round((stepped - 0.1) / 0.0598));
        QCOMPARE(reversed ? form->Marker2Column() : form->Marker1Column(), Column(*form, expected));
        QCOMPARE(Text(*form, reversed ? "marker1_F" : "marker2_F"), high);

        // A range typed that leaves the high marker out clears it; the low one stays.
        QVERIFY(EnterSetting(*form, "eFend", "10"));
        DeliverSweep(*form, NextRequest(*form), Dip(500));
        QCOMPARE(reversed ? form->Marker1Column() : form->Marker2Column(), -1);
        QVERIFY(reversed ? form->Marker2Column() >= 0 : form->Marker1Column() >= 0);
    }
};

QTEST_MAIN(TestMarkerHand)
} // namespace test_markerhand
#include "test_markerhand.moc"
