// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scpi.h"
#include "session/sweeplink.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class TSession;

// Where the server listens, read from "[ADDRESS:]PORT" ("5025", "0.0.0.0:5025", "[::1]:5025").
struct TListenAt {
    QHostAddress Address{QHostAddress::LocalHost};
    quint16 Port = 0;
    std::string Refusal; // why the text names no place to listen at; empty when it does
};
TListenAt ReadListenAt(const std::string& Text);

// What the server needs of the program around it.
struct TServeHooks {
    // Starts a run of the session on the instrument; the refusal, or empty.
    std::function<std::string()> StartRun;
    // The one folder :MMEMory reads and writes in; empty: none chosen, and :MMEMory refuses.
    std::function<QString()> Folder;
};

// Remote control: IEEE 488.2 and SCPI commands on a raw TCP socket, run on the session as the window
// runs its edits. Each client has its own error queue and status registers; the sweep started by
// :INITiate is the one operation all of them wait for with *OPC? and *WAI. Nothing a client does or
// leaves undone blocks the sweep, the window or another client.
class TScpiServer : public QObject {
    Q_OBJECT

public:
    // Clients served at once; one more is closed as soon as it connects.
    static constexpr int kMaxClients = 8;
    // Answers waiting for a client that does not read: beyond this its commands wait.
    static constexpr qint64 kMaxUnsentBytes = 4 << 20;
    // Bytes taken from a socket at a time; the system holds the rest.
    static constexpr qint64 kReadChunk = 64 << 10;

    TScpiServer(TSession& Session, TServeHooks Hooks, QObject* Parent = nullptr);
    ~TScpiServer() override;

    // Listens at Listen ("[ADDRESS:]PORT"; port 0 takes a free one); the refusal, or empty.
    std::string Listen(const std::string& Listen);
    // Stops listening and closes every client.
    void Close();
    bool Listening() const;
    QHostAddress Address() const;
    quint16 Port() const;
    int Clients() const { return static_cast<int>(FClients.size()); }
    // "Served at 127.0.0.1:5025 to 2 clients"; empty while not listening.
    QString StateText() const;

signals:
    // Listening started or ended, or a client came or went.
    void StateChanged();

private:
    struct TClient;
    struct TCall;
    enum class TOperation { None, Sweep, Standard };

    void Accept();
    // Takes the client's bytes and runs its lines while it does not wait.
    void Serve(TClient& Client);
    // Bytes into the client's lines.
    void Take(TClient& Client, const QByteArray& Bytes);
    // Runs the client's commands until they are done or wait (*OPC?, *WAI, unsent answers).
    void Run(TClient& Client);
    void RunAll();
    void Drop(TClient* Client);
    void Execute(TClient& Client, const orvi::scpi::TUnit& Unit);
    void Fail(TClient& Client, int Code, std::string Detail);

    // The operation of :INITiate or a standard's collection.
    void Begin(TOperation Operation, TClient& Client);
    void SessionChanged();
    void Finish(const std::string& Failure);
    void Watch();

    // The commands (scpicommands.cpp).
    void SetSetting(TCall& Call, TRequestField Field, const std::string& Text);
    void SetBand(TCall& Call, double StartHz, double EndHz);
    void Initiate(TCall& Call);
    void Continuous(TCall& Call, bool On);
    void Abort();
    void TraceData(TCall& Call);
    void MarkerFrequency(TCall& Call);
    void Collect(TCall& Call);
    void Memory(TCall& Call, bool Store, bool Calibration);
    void Reset(TCall& Call);

    TSession& FSession;
    TServeHooks FHooks;
    QTcpServer* FServer;
    std::vector<std::unique_ptr<TClient>> FClients;
    TOperation FOperation = TOperation::None;
    uint64_t FOperationFrom = 0; // the sweeps taken when it began
    QPointer<QTcpSocket> FOperationBy;
    bool FContinuous = false; // :INITiate:CONTinuous ON
};
