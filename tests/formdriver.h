// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Driving the main window from a test as a user and the sweep thread would: controls found by name
// and worked with input events, sweeps handed over through the window's owner interface.

#include "gui/mainform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The control of that object name; null when there is none.
template <typename T> T* Control(const TMainForm& Form, const QString& Name) {
    return Form.findChild<T*>(Name);
}

// Start options that keep the remembered values in File.
inline TStartOptions WithSettings(const QString& File) {
    TStartOptions options;
    options.SettingsFile = File.toStdString();
    return options;
}

// A window of type T (the main window, or a test's own subclass of it) started with Options whose
// port list offers Port beside the system's ports, shown and exposed; null when it never came up.
template <typename T = TMainForm>
std::unique_ptr<T> ShowWithPort(const std::string& Port, TStartOptions Options = {}) {
    Options.ExtraPorts = {Port};
    auto form = std::make_unique<T>(Options);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
}

// Shows the window and makes it the active one, as a user's window is; false when it never came up.
inline bool ShowActive(TMainForm& Form) {
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form)) return false;
    QApplication::setActiveWindow(&Form);
    return QTest::qWaitForWindowActive(&Form);
}

// The screen of that device pixel ratio; null when there is none.
inline QScreen* ScreenOfRatio(qreal Ratio) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->devicePixelRatio() == Ratio) return s;
    return nullptr;
}

// Shows the window on the screen, at the design size; false when it never came up there.
inline bool ShowOn(TMainForm& Form, const QScreen* Screen) {
    Form.move(Screen->geometry().topLeft() + QPoint(20, 20));
    Form.show();
    return QTest::qWaitForWindowExposed(&Form) && QTest::qWaitFor([&] { return Form.screen() == Screen; });
}

// One sweep handed over as the sweep thread does it; the session's data message is left posted.
inline void HandOverSweep(TMainForm& Form, const orvi::TSweepRequest& Request,
                          const std::vector<uint8_t>& Bytes) {
    Form.Session().Link().ProcessData(Request, Bytes.data());
}

// The line bears out the sweep taken last, as the sweep thread tells it, and the message is served.
inline void ConfirmSweep(TMainForm& Form) {
    Form.Session().Link().SweepConfirmed();
    QCoreApplication::sendPostedEvents(&Form.Session());
}

// One sweep handed over, then the session's data message served.
inline void DeliverSweep(TMainForm& Form, const orvi::TSweepRequest& Request,
                         const std::vector<uint8_t>& Bytes) {
    HandOverSweep(Form, Request, Bytes);
    QCoreApplication::sendPostedEvents(&Form.Session(), TMainForm::VNA_PROCESSDATA);
}

// The raw bytes of a sweep: Sample(i) gives point i's phase and magnitude words.
template <typename TSample> std::vector<uint8_t> SweepBytes(int32_t Steps, TSample&& Sample) {
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(Steps, kWorkBufSize / kBytesPerSample)) * 4);
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        const auto [phase, magnitude] = Sample(static_cast<int32_t>(i));
        bytes[4 * i] = static_cast<uint8_t>(phase & 0xFF);
        bytes[4 * i + 1] = static_cast<uint8_t>(phase >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(magnitude & 0xFF);
        bytes[4 * i + 3] = static_cast<uint8_t>(magnitude >> 8);
    }
    return bytes;
}

// The settings the sweep thread would take for its next request.
inline orvi::TSweepRequest NextRequest(TMainForm& Form) {
    return Form.Session().Link().CheckingNewScanParameters();
}

// Types Text into the named edit of a window (the main one or a view) after emptying it, and leaves it
// with Tab; the window is made the active one. False when the edit does not exist or never got the
// focus.
inline bool EnterSetting(QWidget& Form, const QString& Name, const QString& Text) {
    auto* edit = Form.findChild<QLineEdit*>(Name);
    if (!edit) return false;
    QApplication::setActiveWindow(&Form);
    if (!QTest::qWaitForWindowActive(&Form)) return false;
    edit->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000)) return false;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, Text);
    QTest::keyClick(edit, Qt::Key_Tab);
    return true;
}

// Start pressed; true once a sweep of Points points is on screen.
inline bool StartSweeping(TMainForm& Form, int32_t Points) {
    Control<QPushButton>(Form, QStringLiteral("btnStart"))->click();
    return QTest::qWaitFor([&] { return Form.Points().Count() == Points; }, 10000);
}

// A mouse click on the plot panel at (X, Y).
inline void ClickPlot(TMainForm& Form, Qt::MouseButton Button, int X, int Y = 100) {
    QTest::mouseClick(Control<QWidget>(Form, QStringLiteral("Panel")), Button, Qt::NoModifier, QPoint(X, Y));
}
