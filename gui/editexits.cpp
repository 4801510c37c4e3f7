// SPDX-License-Identifier: GPL-3.0-or-later
#include "editexits.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

void TEditExits::Bind(QLineEdit* Edit, TKeyFilter KeyPress, TExit Exit) {
    FEdits.push_back({Edit, std::move(KeyPress), std::move(Exit)});
    Edit->installEventFilter(this);
}

void TEditExits::RunExit(const TBinding& Binding) {
    // A refusal's box takes the focus away; that is no second leaving of the edit.
    FInExit = true;
    Binding.Exit();
    FInExit = false;
}

bool TEditExits::eventFilter(QObject* Watched, QEvent* Event) {
    const auto binding = std::find_if(FEdits.begin(), FEdits.end(),
                                      [Watched](const TBinding& b) { return b.Edit == Watched; });
    if (binding == FEdits.end()) return QObject::eventFilter(Watched, Event);
    QLineEdit* edit = binding->Edit;

    if (Event->type() == QEvent::KeyPress) {
        // Enter applies the value as leaving the edit does; the focus stays.
        const int pressed = static_cast<QKeyEvent*>(Event)->key();
        if (pressed == Qt::Key_Return || pressed == Qt::Key_Enter) {
            if (!FInExit) RunExit(*binding);
            return true;
        }
        const QString text = static_cast<QKeyEvent*>(Event)->text();
        // Keys without a character (arrows, Delete) never reach the character filters.
        if (text.size() != 1 || text[0].unicode() == 127) return false;
        const QChar typed = text[0];
        QChar key = typed;
        binding->KeyPress(edit, key);
        if (key.isNull()) return true; // swallowed
        if (key != typed) {
            edit->insert(QString(key));
            return true;
        }
        return false;
    }

    if (Event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        // Only a move of the focus inside the window counts as leaving the edit; the window losing
        // activation (an error box opening) does not.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || FInExit) return false;
        // The edit finishes its own focus-out first; a handler that hands the focus back then
        // leaves it looking focused, with its caret.
        static_cast<QObject*>(edit)->event(Event);
        RunExit(*binding);
        return true;
    }
    return false;
}
