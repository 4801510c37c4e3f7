// SPDX-License-Identifier: GPL-3.0-or-later
// orvi-winsim: the far end of the Windows serial test. Runs natively: plays the instrument on one
// pseudo-terminal per COM port, each reached through a symbolic link LINKDIR/comN that stays put
// while the pseudo-terminal behind it is renewed (the Wine prefix maps COM N to that link), and
// answers the test program's questions over a local TCP connection (the test runs inside Wine and
// cannot see the simulator otherwise).
//
// Usage: orvi-winsim LINKDIR N [N...]
// Prints "listening PORT" once every link is in place, then serves until it is terminated.
//
// Commands, one line each, answered by one line ("ok ..." or "error ..."):
//   received N   every byte the far end of COM N has received, in hex
//   expected N   the reply to the last request it understood, in hex
//   replies N    how many replies it has written out in full
//   opens N      how many descriptors, in all processes, refer to its pseudo-terminal (under Wine a
//                handle of the port is one held by wineserver)
//   hangup N     hang up now, also mid-reply: the port vanishes under the program
//   restart N    a fresh pseudo-terminal behind COM N

#include "sim/request.h"
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace orvi::sim;

struct TFarEnd {
    std::unique_ptr<TSimulator> Sim;
    std::filesystem::path Link;
};

std::string Hex(const std::vector<uint8_t>& Bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(Bytes.size() * 2);
    for (const uint8_t b : Bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Descriptors of every process that refer to Path.
int OpenCount(const std::string& Path) {
    int count = 0;
    std::error_code ec;
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code gone; // a process may end while it is looked at
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", gone))
            if (std::filesystem::read_symlink(fd.path(), gone) == Path) ++count;
    }
    return count;
}

// Points the port's link at the simulator's current pseudo-terminal.
void Relink(const TFarEnd& End) {
    std::error_code ec;
    std::filesystem::remove(End.Link, ec);
    std::filesystem::create_symlink(End.Sim->SlavePath(), End.Link);
}

std::string Answer(std::map<int, TFarEnd>& Ends, const std::string& Line) {
    std::istringstream in(Line);
    std::string command;
    int port = 0;
    if (!(in >> command >> port)) return "error expected: COMMAND PORT";
    const auto it = Ends.find(port);
    if (it == Ends.end()) return "error COM" + std::to_string(port) + " is not served";
    TSimulator& sim = *it->second.Sim;
    if (command == "received") return "ok " + Hex(sim.Received());
    if (command == "expected") {
        const std::vector<TSweepRequest> requests = sim.Requests();
        if (requests.empty()) return "error no request yet";
        const TSimOptions options = sim.Options();
        return "ok " + Hex(BuildReply(requests.back(), options.Load, options.ClockHz, options.CalRL,
                                      options.Bridge, options.Seed, requests.size() - 1));
    }
    if (command == "replies") return "ok " + std::to_string(sim.ReplyCount());
    if (command == "opens") return "ok " + std::to_string(OpenCount(sim.SlavePath()));
    if (command == "hangup") {
        sim.Stop();
        return "ok";
    }
    if (command == "restart") {
        sim.Stop();
        sim.Start();
        Relink(it->second);
        return "ok";
    }
    return "error unknown command " + command;
}

// Serves one connection until the peer closes it.
void Serve(int Conn, std::map<int, TFarEnd>& Ends) {
    std::string pending;
    char buf[512];
    for (;;) {
        const ssize_t n = ::recv(Conn, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string reply;
            try {
                reply = Answer(Ends, line) + "\n";
            } catch (const std::exception& e) {
                reply = std::string("error ") + e.what() + "\n";
            }
            for (std::size_t at = 0; at < reply.size();) {
                const ssize_t sent = ::send(Conn, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
                if (sent < 0 && errno == EINTR) continue;
                if (sent <= 0) return;
                at += static_cast<std::size_t>(sent);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: orvi-winsim LINKDIR N [N...]\n";
        return 2;
    }
    const std::filesystem::path linkDir = argv[1];
    std::map<int, TFarEnd> ends;
    try {
        for (int i = 2; i < argc; ++i) {
            int n = 0;
            const std::string_view arg = argv[i];
            const auto res = std::from_chars(arg.data(), arg.data() + arg.size(), n);
            if (res.ec != std::errc() || res.ptr != arg.data() + arg.size() || n <= 0) {
                std::cerr << "orvi-winsim: not a port number: " << arg << '\n';
                return 2;
            }
            TSimOptions options;
            options.Load = TLoadModel::MultiBand; // varied bytes: every position of a reply matters
            TFarEnd& end = ends[n];
            end.Sim = std::make_unique<TSimulator>(options);
            end.Link = linkDir / ("com" + std::to_string(n));
            end.Sim->Start();
            Relink(end);
        }
    } catch (const std::exception& e) {
        std::cerr << "orvi-winsim: " << e.what() << '\n';
        return 1;
    }

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::cerr << "orvi-winsim: cannot listen: " << std::strerror(errno) << '\n';
        return 1;
    }
    std::cout << "listening " << ntohs(addr.sin_port) << std::endl;

    for (;;) {
        const int conn = ::accept(listener, nullptr, nullptr);
        if (conn < 0) {
            if (errno == EINTR) continue;
            std::cerr << "orvi-winsim: accept: " << std::strerror(errno) << '\n';
            return 1;
        }
        Serve(conn, ends);
        ::close(conn);
    }
}
