// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <string>

// The remote control as the window drives it (File > Remote control…). The window knows no server:
// the program gives it one of these on its own.
class TRemoteControl : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Serves at Listen ("[ADDRESS:]PORT"); the refusal, or empty.
    virtual std::string Serve(const std::string& Listen) = 0;
    virtual void Close() = 0;
    // "[ADDRESS:]PORT" as served at; empty while not served.
    virtual QString ServedAt() const = 0;
    // "Served at 127.0.0.1:5025 to 1 client"; empty while not served.
    virtual QString StateText() const = 0;

signals:
    // Serving started or ended, or a client came or went.
    void StateChanged();
};
