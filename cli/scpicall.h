// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server's own parts: a client and the call of one command. For scpiserver.cpp and
// scpicommands.cpp only.

#include "core/scpi.h"
#include "scpiserver.h"

#include <QByteArray>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TScpiServer::TClient {
    QTcpSocket* Socket = nullptr;
    std::string Partial;     // the line coming in
    bool Discarding = false; // the rest of a line too long, up to its end
    std::deque<std::vector<orvi::scpi::TUnit>> Lines;
    size_t At = 0;                 // the next command of Lines.front()
    std::vector<std::string> Path; // the header path the line's next command is relative to
    std::string Response;          // the line's answers so far, joined by ';'
    orvi::scpi::TErrorQueue Errors;
    uint8_t Esr = 0;
    uint8_t Ese = 0;
    uint8_t Sre = 0;
    bool OpcArmed = false; // *OPC: the event bit is set when the operation ends
    bool Binary = false;   // :FORMat REAL,64
    bool Running = false;  // inside Run: a new call waits for it
    bool Gone = false;     // disconnected while running
};

// One command being run: its parameters read, its answer given, its errors queued.
struct TScpiServer::TCall {
    TScpiServer& Server;
    TClient& Client;
    const orvi::scpi::TUnit& Unit;
    int64_t Suffix = 1; // the header's numeric suffix

    void Answer(const std::string& Text) {
        if (!Client.Response.empty()) Client.Response += ';';
        Client.Response += Text;
    }
    void Fail(int Code, std::string Detail) { Server.Fail(Client, Code, std::move(Detail)); }
    // Exactly N parameters, or the error queued.
    bool Takes(size_t N);
    // Parameter I as a frequency in Hz (SI suffixes), finite.
    std::optional<double> Hertz(size_t I);
    // Parameter I as a whole number within the bounds, no suffix.
    std::optional<int64_t> Whole(size_t I, int64_t Low, int64_t High);
    // Parameter I as ON, OFF, 1 or 0.
    std::optional<bool> Boolean(size_t I);
    // Parameter I as one of Forms ("ASCii"): its index.
    std::optional<size_t> Choice(size_t I, std::span<const std::string_view> Forms);
    // Parameter I as a string.
    std::optional<std::string> String(size_t I);
};
