// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/scpiserver.h"
#include "gui/remotecontrol.h"

#include <QString>
#include <string>

// The window's File > Remote control… on the server: the one place that knows both.
class TRemoteAdapter : public TRemoteControl {
public:
    explicit TRemoteAdapter(TScpiServer& Server, QObject* Parent = nullptr)
        : TRemoteControl(Parent), FServer(Server) {
        connect(&FServer, &TScpiServer::StateChanged, this, &TRemoteControl::StateChanged);
    }
    std::string Serve(const std::string& Listen) override {
        const std::string refusal = FServer.Listen(Listen);
        if (refusal.empty()) FAt = QString::fromStdString(Listen);
        return refusal;
    }
    void Close() override {
        FServer.Close();
        FAt.clear();
    }
    QString ServedAt() const override { return FServer.Listening() ? FAt : QString(); }
    QString StateText() const override { return FServer.StateText(); }

private:
    TScpiServer& FServer;
    QString FAt;
};
