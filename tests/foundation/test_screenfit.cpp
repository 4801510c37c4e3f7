// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the screen it opens on, run once per simulated screen (size and pixel ratio from
// the environment): placed inside the available area, no larger than it, asking for no more than it,
// every control inside the window and none covering another, the plot drawn at the screen's pixels.
#include "../formdriver.h"
#include "core/windowlayout.h"
#include "gui/mainform.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_screenfit {

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void placedOnItsScreen() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        TMainForm form;
        // The design area, and the menu bar above it.
        const int menu = Control<QWidget>(form, "DesignArea")->y();
        const QSize design(1217, 782 + menu);
        const QSize least(900, 600 + menu);
        form.PlaceOnScreen(screen);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QVERIFY2(area.contains(form.frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                     .arg(form.frameGeometry().x())
                                                                     .arg(form.frameGeometry().y())
                                                                     .arg(form.frameGeometry().width())
                                                                     .arg(form.frameGeometry().height())));
        // The room inside the window system's frame.
        const QSize room = area.size() - (form.frameGeometry().size() - form.size());
        QVERIFY(form.minimumWidth() <= room.width() && form.minimumHeight() <= room.height());
        if (room.width() >= design.width() && room.height() >= design.height()) {
            // Room enough: the design size, centred, the design minimum.
            QCOMPARE(form.size(), design);
            QCOMPARE(form.minimumSize(), least);
            QVERIFY((form.frameGeometry().center() - area.center()).manhattanLength() <= 2);
        } else {
            // A smaller screen: the window takes the available area where the design does not fit.
            QCOMPARE(form.size(), design.boundedTo(room));
            QCOMPARE(form.minimumSize(), least.boundedTo(room));
        }
    }

    // A remembered place and size, whatever they are, bring the window fully onto the screen, and
    // what is kept at the close lies on it too.
    void rememberedPlaceOnTheScreen_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a dot in the far corner") << "dot";
        QTest::newRow("the far corner") << "corner";
        QTest::newRow("far off") << "far";
        QTest::newRow("larger than the screen, in the corner") << "huge";
    }
    void rememberedPlaceOnTheScreen() {
        QFETCH(QString, kind);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect stored = kind == "dot"      ? QRect(area.right(), area.bottom(), 1, 1)
                             : kind == "corner" ? QRect(area.right(), area.bottom(), 950, 640)
                             : kind == "far"    ? QRect(-30000, 25000, 950, 640)
                                                : QRect(area.right(), area.bottom(), 99999, 99999);
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        const QString text =
            QString("%1 %2 %3 %4").arg(stored.x()).arg(stored.y()).arg(stored.width()).arg(stored.height());
        QSettings(file, QSettings::IniFormat).setValue("window/geometry", text);
        {
            TMainForm form(WithSettings(file));
            form.PlaceOnScreen(QGuiApplication::primaryScreen());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const QRect at = form.frameGeometry();
            QVERIFY2(
                area.contains(at),
                qPrintable(QString("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
            QVERIFY(form.close());
        }
        const QStringList kept =
            QSettings(file, QSettings::IniFormat).value("window/geometry").toString().split(' ');
        QCOMPARE(kept.size(), 4);
        const QRect keptRect(kept[0].toInt(), kept[1].toInt(), kept[2].toInt(), kept[3].toInt());
        if (keptRect != stored) QVERIFY2(area.contains(keptRect), qPrintable(kept.join(' ')));
    }

    // Each tool window opens wholly inside the available area, and its every control inside it, at
    // whatever size it asks for; opened again after being moved off, it comes back onto the screen.
    void toolWindowsOnTheScreen_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Smith chart") << "actSmithChart";
        QTest::newRow("Tune") << "actTune";
        QTest::newRow("distance to fault") << "actDistanceToFault";
        QTest::newRow("matching") << "actMatchAtMarker";
        QTest::newRow("memories") << "actMemories";
        QTest::newRow("logbook") << "actLogbook";
    }
    void toolWindowsOnTheScreen() {
        QFETCH(QString, action);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        TMainForm form;
        form.PlaceOnScreen(screen);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QWidgetList windows = QApplication::topLevelWidgets();
        const QSet<QWidget*> before(windows.begin(), windows.end());
        Control<QAction>(form, action)->trigger();
        QWidget* view = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible()) view = w;
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const auto inside = [&](const QString& When) {
            QCoreApplication::processEvents(); // the layout of a window shown again
            const QRect at = view->frameGeometry();
            QVERIFY2(area.contains(at), qPrintable(When + QString(": %1,%2 %3x%4 in %5x%6")
                                                              .arg(at.x())
                                                              .arg(at.y())
                                                              .arg(at.width())
                                                              .arg(at.height())
                                                              .arg(area.width())
                                                              .arg(area.height())));
            // The controls lie in the view's own area, which scrolls over all of them where the
            // window is smaller than they need.
            auto* scroll = view->findChild<QScrollArea*>();
            QVERIFY(scroll && scroll->widget());
            const QWidget* body = scroll->widget();
            const QSize shown = scroll->viewport()->size();
            QVERIFY(view->rect().contains(QRect(scroll->mapTo(view, QPoint(0, 0)), scroll->size())));
            QCOMPARE(std::max(0, body->width() - shown.width()),
                     scroll->horizontalScrollBar()->isVisible() ? scroll->horizontalScrollBar()->maximum()
                                                                : 0);
            QCOMPARE(std::max(0, body->height() - shown.height()),
                     scroll->verticalScrollBar()->isVisible() ? scroll->verticalScrollBar()->maximum() : 0);
            for (QWidget* w : body->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(view)) continue;
                QVERIFY2(body->rect().contains(QRect(w->mapTo(body, QPoint(0, 0)), w->size())),
                         qPrintable(When + ": " + w->objectName() + " " + w->metaObject()->className()));
            }
        };
        inside("opened");
        view->close();
        view->move(area.right() - 20, area.bottom() - 20);
        Control<QAction>(form, action)->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        inside("opened again");
    }

    // Every control lies inside the window; the plot, the group boxes and the sweep status cover no
    // other control.
    void everyControlReachable() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        TMainForm form;
        form.PlaceOnScreen(screen);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* panel = Control<QWidget>(form, "Panel");
        QWidget* area = panel->parentWidget();
        const QRect areaInWindow(area->mapTo(&form, QPoint(0, 0)), area->size());
        QVERIFY(form.rect().contains(areaInWindow));

        const QList<QWidget*> movable = {panel,
                                         Control<QWidget>(form, "GroupBox1"),
                                         Control<QWidget>(form, "GroupBox2"),
                                         Control<QWidget>(form, "GroupBox3"),
                                         Control<QWidget>(form, "GroupBox4"),
                                         Control<QWidget>(form, "pbSweep"),
                                         Control<QWidget>(form, "lblStatus")};
        // Without scrolling every control lies inside; with it, inside the smallest area.
        const orvi::TSize least = orvi::MinimumContentSize();
        const QRect smallest(0, 0, std::max(area->width(), least.Width),
                             std::max(area->height(), least.Height));
        for (QObject* child : area->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || qobject_cast<QScrollBar*>(w)) continue;
            QVERIFY2(smallest.contains(w->geometry()),
                     qPrintable(w->objectName() + " " + w->metaObject()->className()));
            for (QWidget* m : movable)
                if (m != w && (movable.contains(w) ? movable.indexOf(w) < movable.indexOf(m) : true))
                    QVERIFY2(!m->geometry().intersects(w->geometry()),
                             qPrintable(m->objectName() + " / " + w->objectName() + " " +
                                        w->metaObject()->className()));
        }
        // The plot keeps room to be read.
        QVERIFY(panel->width() >= 300 && panel->height() >= 150);

        // Only an area too small for the controls scrolls, and then every control can be brought
        // wholly into view: scrolled so that its top-left corner comes to the view's, as far as
        // the bars go.
        auto* across = Control<QScrollBar>(form, "hsbDesign");
        auto* down = Control<QScrollBar>(form, "vsbDesign");
        const bool scrolls = across->isVisible() || down->isVisible();
        QCOMPARE(scrolls, area->width() < least.Width || area->height() < least.Height);
        if (scrolls) {
            const QRect view(0, 0, area->width() - (down->isVisible() ? down->width() : 0),
                             area->height() - (across->isVisible() ? across->height() : 0));
            for (QObject* child : area->children()) {
                auto* w = qobject_cast<QWidget*>(child);
                if (!w || w == across || w == down) continue;
                across->setValue(0);
                down->setValue(0);
                const QPoint corner = w->pos();
                across->setValue(corner.x());
                down->setValue(corner.y());
                QVERIFY2(view.contains(w->geometry()), qPrintable(w->objectName()));
            }
        }

        // The picture has the panel's size in the screen's device pixels.
        const QImage picture = form.ComposedPicture();
        const qreal ratio = screen->devicePixelRatio();
        QCOMPARE(picture.devicePixelRatio(), ratio);
        QCOMPARE(picture.size(), QSize(static_cast<int>(std::ceil(panel->width() * ratio)),
                                       static_cast<int>(std::ceil(panel->height() * ratio))));
    }
};

QTEST_MAIN(TestScreenFit)
} // namespace test_screenfit
#include "test_screenfit.moc"
