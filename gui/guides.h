// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QMenuBar;
class QWidget;
class TDialogs;
class TRemembered;
class TSession;

// Help for the user: the Help menu (Mouse and keys, About), a tooltip on every control of the window
// that says what it does and in which unit, the names screen readers read, and the window's icon.
class TGuides : public QObject {
    Q_OBJECT

public:
    TGuides(QMenuBar& Bar, const TSession& Session, const TRemembered& Remembered, const TDialogs& Dialogs,
            QObject* Parent = nullptr);

    // The tooltips on the window's controls, found by name, and its icon.
    static void Apply(QWidget& Window);
    // A name and a description for screen readers on every control under Root (a window or a tool
    // window): the name its text or its caption gives, the description its tooltip.
    static void DescribeControls(QWidget& Root);
    // What Help > Mouse and keys says.
    static QString MouseAndKeysText();
    // What the About box says: the version, the licence, where the settings are kept and the
    // calibration in use.
    QString AboutText() const;

private:
    const TSession& FSession;
    const TRemembered& FRemembered;
};
