// SPDX-License-Identifier: GPL-3.0-or-later
#include "firstpaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class TFirstPaintReporter : public QObject {
public:
    explicit TFirstPaintReporter(QWidget* Widget) : QObject(Widget) { Widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            Watched->removeEventFilter(this);
            // The filter sees the paint before it runs; the picture is on screen once the event
            // loop comes round again.
            QTimer::singleShot(0, this, [this] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
                std::fprintf(stderr, "first-paint %lld\n", static_cast<long long>(ns));
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void ReportFirstPaint(QWidget* Widget) {
    if (qEnvironmentVariableIsSet("ORVI_REPORT_FIRST_PAINT")) new TFirstPaintReporter(Widget);
}
