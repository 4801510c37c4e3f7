// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <vector>

class QChar;
class QLineEdit;

// The settings edits as the form description has them: each with a key filter, and a check that runs
// when the focus leaves the edit or on Enter (the focus then stays).
class TEditExits : public QObject {
    Q_OBJECT

public:
    // Gives the key to type in place of Key: Key itself, another character, or none to swallow it.
    using TKeyFilter = std::function<void(QLineEdit* Sender, QChar& Key)>;
    using TExit = std::function<void()>;

    explicit TEditExits(QObject* Parent) : QObject(Parent) {}

    void Bind(QLineEdit* Edit, TKeyFilter KeyPress, TExit Exit);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TBinding {
        QLineEdit* Edit;
        TKeyFilter KeyPress;
        TExit Exit;
    };
    void RunExit(const TBinding& Binding);

    std::vector<TBinding> FEdits;
    bool FInExit = false; // an exit handler runs: its error box must not start another
};
