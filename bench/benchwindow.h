#pragma once

// The main window for the off-screen benchmarks: shown, exposed and at its design size.

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "mainform.h"
#include "panelplus.h"

// Call before the QApplication exists.
inline void UseOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// False when the window never came up at its design size (plot panel 1168 x 550).
inline bool ShowAtDesignSize(TMainForm& Form) {
    Form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(Form.windowHandle() && Form.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return Form.Panel->size() == QSize(1168, 550);
}
