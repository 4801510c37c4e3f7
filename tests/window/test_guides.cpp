// SPDX-License-Identifier: GPL-3.0-or-later
// What helps the user read and handle the window: the band edges of the SWR dip against the
// simulator's antenna, the status line's word that a reference was stored, the Help menu's boxes,
// the tooltips of the controls, the names screen readers read, the Tab key, and the window's icon.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "gui/mainform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_guides {

namespace {

QAction* Act(const TMainForm& Form, const char* Name) {
    return Control<QAction>(Form, QString::fromLatin1(Name));
}

// The SWR of the simulator's model at a frequency, as its ideal bridge would read it unrounded.
double ModelSWR(orvi::sim::TLoadModel Model, double MHz) {
    const double g = std::abs(orvi::sim::Reflection(Model, MHz * 1e6));
    return (1 + g) / (1 - g);
}

// Where the model's SWR crosses Threshold between Below (under it) and Above (over it), by halving.
double Crossing(orvi::sim::TLoadModel Model, double Threshold, double Below, double Above) {
    for (int i = 0; i < 60; ++i) {
        const double mid = (Below + Above) / 2;
        (ModelSWR(Model, mid) < Threshold ? Below : Above) = mid;
    }
    return (Below + Above) / 2;
}

} // namespace

class TestGuides : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList errors;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() {
        errors.clear();
        TDialogs::ErrorBoxHook = [this](const QString& M) { errors << M; };
    }
    void cleanup() { TDialogs::ErrorBoxHook = nullptr; }

    // The resonant antenna swept from 13 to 15.5 MHz: the read-out gives where its SWR crosses 2 and
    // 1.5, as the model has it, within the reading's resolution, and the bandwidth between.
    void bandEdgesOfTheResonantAntenna() {
        using orvi::sim::TLoadModel;
        TSimWindow form(TLoadModel::Resonant);
        QVERIFY(ShowActive(form));
        QVERIFY(EnterSetting(form, "eFstart", "13"));
        QVERIFY(EnterSetting(form, "eFend", "15.5"));
        auto* label = Control<QLabel>(form, "lblBandEdges");
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), QString());
        QTest::mouseClick(Control<QPushButton>(form, "btnStart"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] { return form.Session().Link().SweepsDelivered() >= 1 && form.Points().Count() == 500; },
            10000));
        QTest::mouseClick(Control<QPushButton>(form, "btnStart"), Qt::LeftButton);
        QCOMPARE(form.Session().Measurement().Request().StartKHz, 13000);

        // Units stay with their numbers (no break space).
        const QStringList lines = label->text().replace(QChar(0xA0), ' ').split('\n');
        QVERIFY2(lines.size() == 2,
                 qPrintable(label->text() + "|" + Control<QLabel>(form, "lowswr_SWR")->text() + "|" +
                            Control<QLabel>(form, "lowswr_F")->text() +
                            QString(" %1 %2")
                                .arg(form.Session().Measurement().Request().EndKHz)
                                .arg(form.Points().Count())));
        const double resonance = orvi::sim::kResonantHz / 1e6;
        const QRegularExpression form_(
            QString::fromUtf8(R"(^SWR < ([\d.]+): ([\d.]+)–([\d.]+) MHz, (\d+) kHz$)"));
        for (int i = 0; i < 2; ++i) {
            const double threshold = i == 0 ? 2.0 : 1.5;
            const QRegularExpressionMatch m = form_.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1).toDouble(), threshold);
            const double low = Crossing(TLoadModel::Resonant, threshold, resonance, 13.0);
            const double high = Crossing(TLoadModel::Resonant, threshold, resonance, 15.5);
            // A count of the magnitude word moves a crossing by about 2 kHz here; 5 kHz is a step.
            QVERIFY2(std::abs(m.captured(2).toDouble() - low) < 0.005,
                     qPrintable(lines[i] + QString(" %1").arg(low)));
            QVERIFY2(std::abs(m.captured(3).toDouble() - high) < 0.005,
                     qPrintable(lines[i] + QString(" %1").arg(high)));
            QVERIFY(std::abs(m.captured(4).toInt() - (high - low) * 1000) < 10);
        }
        // The read-out lies between the plot and the Values frame, over neither.
        const QRect place = label->geometry();
        QVERIFY(place.top() >= Control<QWidget>(form, "Panel")->geometry().bottom());
        QVERIFY(place.bottom() < Control<QGroupBox>(form, "GroupBox1")->geometry().top());
        QVERIFY(errors.isEmpty());
    }

    // Trace > Store as reference says so in the status line, before the sweep status that each tick
    // brings; it stays through the ticks and sweeps that follow, until the next run starts.
    void referenceStoredIsSaidAndStays() {
        TSimWindow form(orvi::sim::TLoadModel::Resonant);
        QVERIFY(ShowActive(form));
        auto* start = Control<QPushButton>(form, "btnStart");
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() >= 1; }, 10000));
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        const QString notice = QString::fromUtf8("Reference stored: 500 points, 0.1–30 MHz");
        QVERIFY2(form.StatusText().startsWith(notice), qPrintable(form.StatusText()));
        // Sweeps and ticks later, with the sweep status beside it.
        const uint64_t stored = form.Session().Link().SweepsDelivered();
        QVERIFY(
            QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() >= stored + 3; }, 10000));
        QVERIFY(QTest::qWaitFor(
            [&] { return form.StatusText().contains(QString("%1 sweeps").arg(stored + 3)); }, 5000));
        QVERIFY2(form.StatusText().startsWith(notice + "; Sweeping on "), qPrintable(form.StatusText()));
        QCOMPARE(Control<QLabel>(form, "lblStatus")->toolTip(), form.StatusText());

        Act(form, "actClearReference")->trigger();
        QVERIFY2(QTest::qWaitFor(
                     [&] { return form.StatusText().startsWith("Reference cleared; Sweeping on "); }, 5000),
                 qPrintable(form.StatusText()));
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        QTest::mouseClick(start, Qt::LeftButton); // Stop
        QCOMPARE(form.StatusText(), QString("Stopped."));
        QTest::mouseClick(start, Qt::LeftButton); // Start
        const uint64_t restarted = form.Session().Link().SweepsDelivered();
        QVERIFY(QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() > restarted; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return form.StatusText().startsWith("Sweeping on "); }, 5000));
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(errors.isEmpty());
    }

    // A reference opened from a file says its name; idle, before what the status line said (that no
    // instrument is found), which stays; a notice replaces the one before it.
    void referenceOpenedIsSaid() {
        const QString path = dir.filePath("dipole.s1p");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# MHz S MA R 50\n13 0.5 90\n14 0.1 90\n15 0.5 90\n");
        file.close();
        TDialogs::OpenFileNameHook = [&](const QString&) { return path; };
        TMainForm form;
        QVERIFY(ShowActive(form));
        const QString before = form.StatusText();
        const QString after = before.isEmpty() ? QString() : "; " + before;
        Act(form, "actOpenReference")->trigger();
        TDialogs::OpenFileNameHook = nullptr;
        QCOMPARE(form.StatusText(),
                 QString::fromUtf8("Reference opened: dipole.s1p, 3 points, 13–15 MHz") + after);
        Act(form, "actClearReference")->trigger();
        QCOMPARE(form.StatusText(), "Reference cleared" + after);
    }

    // Help > Mouse and keys (F1) lists what the mouse and the keys do.
    void mouseAndKeys() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        QStringList shown;
        TDialogs::MouseAndKeysBoxHook = [&](const QString& Text) { shown << Text; };
        QTest::keyClick(form.windowHandle(), Qt::Key_F1);
        TDialogs::MouseAndKeysBoxHook = nullptr;
        QCOMPARE(shown.size(), 1);
        for (const char* item :
             {"Left click: marker 1", "Right click: marker 2", "Drag a marker's line", "by one point",
              "Shift+\u2190", "by ten", "Escape: clears the marker used last", "Zoom (while sweeping)",
              "Alt+Left", "Ctrl+M", "Enter applies the value"})
            QVERIFY2(shown.front().contains(QString::fromUtf8(item)), item);
        QCOMPARE(Act(form, "actMouseAndKeys")->shortcut(), QKeySequence(QKeySequence::HelpContents));
        // Every key of a menu item is in the list.
        const QList<QAction*> actions = form.findChildren<QAction*>();
        QVERIFY(actions.size() > 10);
        for (const QAction* action : actions) {
            const QString key = action->shortcut().toString(QKeySequence::PortableText);
            if (!key.isEmpty())
                QVERIFY2(shown.front().contains(key + ":") || shown.front().contains(key + " ("),
                         qPrintable(key));
        }
    }

    // Help > About: the version and licence, where the settings are kept and the calibration in use.
    void aboutSaysSettingsAndCalibration() {
        const QString conf = dir.filePath("about.conf");
        TMainForm form(WithSettings(conf));
        QVERIFY(ShowActive(form));
        QStringList shown;
        TDialogs::AboutBoxHook = [&](const QString& Text) { shown << Text; };
        Act(form, "actAbout")->trigger();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith("Orvi VNA " ORVI_VERSION "\n"));
        QVERIFY(shown[0].contains("GPL-3.0-or-later"));
        QVERIFY2(shown[0].contains("Settings file: " + conf + "\n"), qPrintable(shown[0]));
        QVERIFY(shown[0].endsWith("Calibration in use: none"));

        // A complete calibration opened from a file.
        orvi::TCalibration cal;
        cal.Version = ORVI_VERSION;
        cal.Date = "2026-12-17T10:00:00Z";
        cal.Sweep = {1000, 30000, 2, 400000000};
        cal.FrequencyMHz = {1.0, 15.5};
        const double words[3][2] = {{900, 10}, {900, 1000}, {100, 500}};
        for (size_t s = 0; s < orvi::kStandards; ++s)
            cal.Standards[s] = {{words[s][0], words[s][0]}, {words[s][1], words[s][1]}};
        const QString calPath = dir.filePath("bench.cal");
        QFile file(calPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(orvi::CalibrationFileText(cal)));
        file.close();
        TDialogs::OpenFileNameHook = [&](const QString&) { return calPath; };
        Act(form, "actOpenCalibration")->trigger();
        TDialogs::OpenFileNameHook = nullptr;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        Act(form, "actAbout")->trigger();
        QVERIFY2(shown[1].endsWith(
                     "Calibration in use: Calibrated: open/short/load of 2026-12-17 10:00, 1\u201330 MHz "
                     "(file " +
                     calPath + ")"),
                 qPrintable(shown[1]));
        Act(form, "actUseCalibration")->trigger();
        Act(form, "actAbout")->trigger();
        QVERIFY2(
            shown[2].contains("Calibration in use: none (calibrated: open/short/load of 2026-12-17 10:00, "
                              "1\u201330 MHz; switched off)"),
            qPrintable(shown[2]));
        TDialogs::AboutBoxHook = nullptr;
    }

    // Every control says what it does, and the value rows' headers what they hold and in which unit.
    void everyControlHasATooltip() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        const auto* area = Control<QWidget>(form, "DesignArea");
        int controls = 0;
        for (QWidget* w : area->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
                !qobject_cast<QComboBox*>(w) && !qobject_cast<QProgressBar*>(w))
                continue;
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            ++controls;
            QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
        }
        // Start, Zoom, port, 6 edits, 6 curves, 2 calculator modes, the progress bar.
        QCOMPARE(controls, 2 + 1 + 6 + 6 + 2 + 1);
        QStringList headers;
        for (QLabel* label : Control<QGroupBox>(form, "GroupBox1")->findChildren<QLabel*>())
            if (label->objectName().isEmpty()) {
                headers << label->text();
                QVERIFY2(!label->toolTip().isEmpty(), qPrintable(label->text()));
            }
        QCOMPARE(headers.size(), 13);
        QVERIFY(Control<QLineEdit>(form, "eFstart")->toolTip().contains("MHz"));
        QVERIFY(Control<QLineEdit>(form, "eDDSFreq")->toolTip().contains("Hz"));
        QVERIFY(Control<QLineEdit>(form, "eCalRL")->toolTip().contains("dB"));
        // Left as they were: the steps' hint and the values' own hints (the reference at a marker).
        QCOMPARE(Control<QLineEdit>(form, "eSteps")->toolTip(), QString("Steps between 2 and 4000"));
        QCOMPARE(Control<QLabel>(form, "marker1_SWR")->toolTip(), QString());
    }

    // Every control of the window and of each tool window has a name and a description a screen
    // reader reads, and the Tab key reaches each one that takes the focus from the keyboard.
    void everyControlForScreenReadersAndKeys_data() {
        QTest::addColumn<QString>("action"); // the tool window's, or none for the main window
        QTest::newRow("main window") << "";
        QTest::newRow("Smith chart") << "actSmithChart";
        QTest::newRow("Tune") << "actTune";
        QTest::newRow("distance to fault") << "actDistanceToFault";
        QTest::newRow("matching") << "actMatchAtMarker";
    }
    void everyControlForScreenReadersAndKeys() {
        QFETCH(QString, action);
        TMainForm form;
        QVERIFY(ShowActive(form));
        QWidget* window = &form;
        if (!action.isEmpty()) {
            Act(form, action.toLatin1().constData())->trigger();
            window = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &form && w->isVisible() && w->parentWidget() == &form) window = w;
            QVERIFY(window);
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        QList<QWidget*> controls;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // A label is read by its text; the scroll bars belong to their area.
            // The pictures that take no keys are read too.
            const bool picture = w->objectName() == "SmithChart" || w->objectName() == "TuneTrend";
            if (!w->isVisibleTo(window) || (w->focusPolicy() == Qt::NoFocus && !picture) ||
                qobject_cast<QScrollBar*>(w) || qobject_cast<QLabel*>(w) ||
                (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())))
                continue;
            controls << w;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!a->text(QAccessible::Description).isEmpty(), qPrintable(w->objectName()));
        }
        QVERIFY(!controls.isEmpty());
        // Tab from the first control round the window: every control that takes the Tab key once.
        QList<QWidget*> reached;
        QWidget* first = nullptr;
        for (QWidget* w : controls)
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
                first = w;
                break;
            }
        // The Smith chart's window holds nothing to work, only its picture.
        if (!first) {
            QCOMPARE(action, QString("actSmithChart"));
            return;
        }
        first->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 2 * controls.size() && !reached.contains(QApplication::focusWidget()); ++i) {
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* w : controls)
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
                QVERIFY2(reached.contains(w) || (w->focusProxy() && reached.contains(w->focusProxy())),
                         qPrintable(w->objectName() + " " + w->metaObject()->className()));
    }

    // The window carries the installed icon's drawing at the sizes a desktop asks for.
    void windowIcon() {
        TMainForm form;
        const QIcon icon = form.windowIcon();
        QVERIFY(!icon.isNull());
        for (const int size : {16, 32, 48, 64, 128, 256})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage image = icon.pixmap(QSize(64, 64)).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        int opaque = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    ++opaque;
                    colours.insert(image.pixel(x, y));
                }
        QVERIFY2(opaque > 64 * 64 / 4 && colours.size() > 3,
                 qPrintable(QString("%1 %2").arg(opaque).arg(colours.size())));
    }
};

QTEST_MAIN(TestGuides)
} // namespace test_guides
#include "test_guides.moc"
