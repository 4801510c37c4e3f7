// SPDX-License-Identifier: GPL-3.0-or-later
// The server's sockets, lines and operation; the commands themselves are in scpicommands.cpp.
#include "scpiserver.h"

#include "clirun.h"
#include "scpicall.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <cstring>

using namespace orvi::scpi;

TListenAt ReadListenAt(const std::string& Text) {
    TListenAt at;
    std::string port = Text;
    const size_t colon = Text.rfind(':');
    if (colon != std::string::npos) {
        std::string address = Text.substr(0, colon);
        if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
            address = address.substr(1, address.size() - 2);
        if (!at.Address.setAddress(QString::fromStdString(address))) {
            at.Refusal = "'" + address + "' is no IP address (give one, or the port alone for 127.0.0.1)";
            return at;
        }
        port = Text.substr(colon + 1);
    }
    bool ok = false;
    const uint value = QString::fromStdString(port).toUInt(&ok);
    if (!ok || value > 65535 || port.empty() || port.front() == '+')
        at.Refusal = "'" + port + "' is no TCP port: a number from 0 (any free one) to 65535";
    else
        at.Port = static_cast<quint16>(value);
    return at;
}

TScpiServer::TScpiServer(TSession& Session, TServeHooks Hooks, QObject* Parent)
    : QObject(Parent), FSession(Session), FHooks(std::move(Hooks)), FServer(new QTcpServer(this)) {
    FServer->setMaxPendingConnections(kMaxClients);
    connect(FServer, &QTcpServer::newConnection, this, &TScpiServer::Accept);
    connect(&FSession, &TSession::Changed, this, [this] { SessionChanged(); });
    connect(&FSession, &TSession::Tick, this, &TScpiServer::Watch);
    connect(&FSession, &TSession::RunEnded, this, [this](const QString& Message) {
        Finish(Message.section(QLatin1Char('\n'), 0, 0).toStdString());
    });
    // After the pass that took the standard has ended.
    connect(
        &FSession.Calibration(), &TCalibrationState::StandardTaken, this,
        [this] {
            if (FOperation == TOperation::Standard) Finish({});
        },
        Qt::QueuedConnection);
    connect(
        &FSession.Calibration(), &TCalibrationState::SweepRefused, this,
        [this](const QString& Why) {
            if (FOperation == TOperation::Standard) Finish("the standard is not taken: " + Why.toStdString());
        },
        Qt::QueuedConnection);
}

TScpiServer::~TScpiServer() {
    Close();
}

std::string TScpiServer::Listen(const std::string& Listen) {
    const TListenAt at = ReadListenAt(Listen);
    if (!at.Refusal.empty()) return at.Refusal;
    Close();
    if (!FServer->listen(at.Address, at.Port))
        return "Cannot serve at " + Listen + ": " + FServer->errorString().toStdString();
    emit StateChanged();
    return {};
}

void TScpiServer::Close() {
    const bool was = FServer->isListening() || !FClients.empty();
    FServer->close();
    for (const std::unique_ptr<TClient>& c : FClients) {
        c->Socket->disconnect(this);
        c->Socket->abort();
        c->Socket->deleteLater();
    }
    FClients.clear();
    if (was) emit StateChanged();
}

bool TScpiServer::Listening() const {
    return FServer->isListening();
}

QHostAddress TScpiServer::Address() const {
    return FServer->serverAddress();
}

quint16 TScpiServer::Port() const {
    return FServer->serverPort();
}

QString TScpiServer::StateText() const {
    if (!Listening()) return {};
    const QString where = Address().protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]:%2").arg(Address().toString()).arg(Port())
                              : QStringLiteral("%1:%2").arg(Address().toString()).arg(Port());
    const int n = Clients();
    return QStringLiteral("Served at %1 to %2")
        .arg(where, n == 0   ? QStringLiteral("no client")
                    : n == 1 ? QStringLiteral("1 client")
                             : QStringLiteral("%1 clients").arg(n));
}

void TScpiServer::Accept() {
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        if (Clients() >= kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadChunk);
        auto client = std::make_unique<TClient>();
        client->Socket = socket;
        TClient* c = client.get();
        FClients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { Serve(*c); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
            if (c->Socket->bytesToWrite() < kMaxUnsentBytes) Serve(*c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { Drop(c); });
        emit StateChanged();
    }
}

void TScpiServer::Drop(TClient* Client) {
    const auto it = std::find_if(FClients.begin(), FClients.end(),
                                 [Client](const std::unique_ptr<TClient>& c) { return c.get() == Client; });
    if (it == FClients.end()) return;
    // Gone while its commands run: dropped once they have returned.
    if ((*it)->Running) {
        (*it)->Gone = true;
        QMetaObject::invokeMethod(
            this, [this, Client] { Drop(Client); }, Qt::QueuedConnection);
        return;
    }
    // Its signals may be on the way out of one of its handlers: deleted later, not here.
    (*it)->Socket->disconnect(this);
    (*it)->Socket->deleteLater();
    FClients.erase(it);
    emit StateChanged();
}

void TScpiServer::Take(TClient& Client, const QByteArray& Bytes) {
    const char* at = Bytes.constData();
    const char* end = at + Bytes.size();
    while (at < end) {
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        const char* stop = newline ? newline : end;
        if (!Client.Discarding) {
            const size_t room = kMaxLineBytes - std::min(kMaxLineBytes, Client.Partial.size());
            const size_t n = static_cast<size_t>(stop - at);
            if (n > room) {
                // The line is refused whole: what came of it so far, and the rest up to its end.
                Client.Partial.clear();
                Client.Discarding = true;
                Client.Lines.push_back({{}});
                Client.Lines.back().front().Error =
                    TError{ecInputBufferOverrun, "a line is at most " + std::to_string(kMaxLineBytes) +
                                                     " bytes; the rest of this one was discarded"};
            } else {
                Client.Partial.append(at, n);
            }
        }
        if (!newline) break;
        if (!Client.Discarding) {
            std::string_view line(Client.Partial);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            Client.Lines.push_back(ParseLine(line));
        }
        Client.Partial.clear();
        Client.Discarding = false;
        at = newline + 1;
    }
}

void TScpiServer::Serve(TClient& Client) {
    if (Client.Running || Client.Gone) return;
    while (true) {
        Run(Client);
        if (Client.Gone || !Client.Lines.empty()) return; // it waits: for the operation, or for its reader
        if (Client.Socket->bytesAvailable() <= 0) return;
        Take(Client, Client.Socket->read(kReadChunk));
    }
}

void TScpiServer::RunAll() {
    // A client may go while another is served: each is looked up again.
    std::vector<TClient*> all;
    for (const std::unique_ptr<TClient>& c : FClients)
        all.push_back(c.get());
    for (TClient* c : all)
        if (std::any_of(FClients.begin(), FClients.end(),
                        [c](const std::unique_ptr<TClient>& p) { return p.get() == c; }))
            Serve(*c);
}

void TScpiServer::Run(TClient& Client) {
    Client.Running = true;
    while (!Client.Lines.empty() && !Client.Gone) {
        std::vector<TUnit>& line = Client.Lines.front();
        while (Client.At < line.size()) {
            if (Client.Socket->bytesToWrite() >= kMaxUnsentBytes) {
                Client.Running = false;
                return;
            }
            const TUnit& unit = line[Client.At];
            const bool waits =
                unit.Common && (unit.Nodes.front() == "*WAI" || (unit.Nodes.front() == "*OPC" && unit.Query));
            if (waits && FOperation != TOperation::None) {
                Client.Running = false;
                return;
            }
            Execute(Client, unit);
            ++Client.At;
            if (unit.Error) Client.At = line.size(); // the rest of a line that can't be read is not run
        }
        if (!Client.Response.empty()) {
            Client.Response += '\n';
            Client.Socket->write(Client.Response.data(), static_cast<qint64>(Client.Response.size()));
            Client.Response.clear();
        }
        Client.Lines.pop_front();
        Client.At = 0;
        Client.Path.clear();
    }
    Client.Running = false;
}

void TScpiServer::Fail(TClient& Client, int Code, std::string Detail) {
    Client.Errors.Push({Code, std::move(Detail)});
    Client.Esr |= EventBitOf(Code);
}

void TScpiServer::Begin(TOperation Operation, TClient& Client) {
    FOperation = Operation;
    FOperationFrom = FSession.Measurement().SweepsTaken();
    FOperationBy = Client.Socket;
}

void TScpiServer::SessionChanged() {
    // A run that ended, by whatever hand, ends the continuous sweeping too.
    if (!FSession.Running()) FContinuous = false;
    if (FOperation == TOperation::None) return;
    // Ended on its own: RunEnded tells why, next.
    if (!FSession.Running() && FSession.Link().LastFailure() != TSweepLink::TFailure::None) return;
    // Stopped by another hand (the window's Stop, a saved sweep opened): the sweep will not come.
    if (!FSession.Running()) {
        Finish("the run was stopped before the sweep was taken");
        return;
    }
    if (FOperation == TOperation::Sweep && FSession.Measurement().SweepsTaken() > FOperationFrom) Finish({});
}

void TScpiServer::Watch() {
    if (FOperation == TOperation::None) return;
    const orvi::TSweepProgress p = FSession.Link().Progress();
    if (p.Requesting && p.SilentMs >= std::chrono::milliseconds(clisweep::kSilence).count())
        Finish("no answer from the instrument on '" + FSession.Link().PortText().toStdString() + "'");
}

void TScpiServer::Finish(const std::string& Failure) {
    if (FOperation == TOperation::None) return;
    const TOperation operation = FOperation;
    FOperation = TOperation::None;
    if (operation == TOperation::Standard && !Failure.empty()) FSession.Calibration().CancelMeasure();
    if (!FContinuous && FSession.Running()) FSession.Stop();
    for (const std::unique_ptr<TClient>& c : FClients) {
        if (!Failure.empty() && c->Socket == FOperationBy) Fail(*c, ecHardware, Failure);
        if (c->OpcArmed) {
            c->Esr |= esOperationComplete;
            c->OpcArmed = false;
        }
    }
    // The clients waiting go on once the pass that ended it is over.
    QMetaObject::invokeMethod(
        this, [this] { RunAll(); }, Qt::QueuedConnection);
}
