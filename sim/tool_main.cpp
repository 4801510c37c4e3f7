// SPDX-License-Identifier: GPL-3.0-or-later
// orvivna-sim: a simulated instrument on a pseudo-terminal, for trying the program without hardware.

#include "sim/simulator.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using namespace orvi::sim;

constexpr const char* kUsage = R"(Usage: orvivna-sim [OPTION]...
Plays the antenna analyser on a pseudo-terminal. Prints the port's path as the first line of output,
then answers sweep requests until interrupted (SIGINT or SIGTERM).

  --model NAME       load on the port: load50 (default), open, short, resonant, multiband
  --clock HZ         DDS reference clock in Hz (default 400000000)
  --no-pacing        answer at once instead of at 115200 bit/s in USB packets
  --silent           never answer
  --short N          leave off the last N bytes of every reply
  --long N           send N filler bytes after every reply
  --garbage N        send N filler bytes before every reply
  --delay MS         wait MS milliseconds before every reply
  --hangup-after K   hang up once K sweeps are done (the program sees the port vanish)
  --echo             send every byte received straight back, before the reply
  --lose-once N      the first reply loses N bytes from its middle
  --drop N           ignore the first N requests, then answer
  --late-last MS     send the last byte of every reply MS milliseconds after the rest
  --spoil N          damage the first N samples of every reply (a high byte above 3)
  --foreign-text     be a GPS receiver instead: NMEA text in bursts, requests ignored
  --foreign-gap MS   pause between the bursts of --foreign-text (default 200; 0: no pause)
  --never-reads      be a device that reads nothing: its input is full, writes to it stall
  --link PATH        also make PATH a symbolic link to the port
  -h, --help         show this help and exit
)";

template <typename T> std::optional<T> ParseValue(std::string_view Text) {
    T value{};
    const auto res = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return std::nullopt;
    return value;
}

struct TArgs {
    TSimOptions Options;
    std::string Link;
    bool Help = false;
};

// Returns the parsed options, or an error text.
std::optional<TArgs> ParseArgs(int Argc, char** Argv, std::string& Error) {
    TArgs args;
    for (int i = 1; i < Argc; ++i) {
        std::string_view arg = Argv[i];
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 < Argc) return std::string_view(Argv[++i]);
            Error = std::string(arg) + " needs a value";
            return std::nullopt;
        };
        const auto count = [&](std::size_t& Out) {
            const auto v = value();
            if (!v) return false;
            const auto n = ParseValue<std::size_t>(*v);
            if (!n) {
                Error = std::string(arg) + ": not a count: " + std::string(*v);
                return false;
            }
            Out = *n;
            return true;
        };
        TFaults& faults = args.Options.Faults;
        if (arg == "-h" || arg == "--help") {
            args.Help = true;
        } else if (arg == "--model") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto model = ParseModel(*v);
            if (!model) {
                Error = "unknown model: " + std::string(*v);
                return std::nullopt;
            }
            args.Options.Model = *model;
        } else if (arg == "--clock") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto hz = ParseValue<double>(*v);
            if (!hz || !(*hz > 0)) {
                Error = "--clock: not a frequency in Hz: " + std::string(*v);
                return std::nullopt;
            }
            args.Options.ClockHz = *hz;
        } else if (arg == "--no-pacing" && !inlineValue) {
            args.Options.Pacing.Enabled = false;
        } else if (arg == "--silent" && !inlineValue) {
            faults.Silent = true;
        } else if (arg == "--short") {
            if (!count(faults.ShortBy)) return std::nullopt;
        } else if (arg == "--long") {
            if (!count(faults.LongBy)) return std::nullopt;
        } else if (arg == "--garbage") {
            if (!count(faults.GarbageBefore)) return std::nullopt;
        } else if (arg == "--delay") {
            std::size_t ms = 0;
            if (!count(ms)) return std::nullopt;
            faults.Delay = std::chrono::milliseconds(ms);
        } else if (arg == "--hangup-after") {
            if (!count(faults.HangUpAfter)) return std::nullopt;
        } else if (arg == "--echo" && !inlineValue) {
            faults.Echo = true;
        } else if (arg == "--lose-once") {
            if (!count(faults.LoseOnce)) return std::nullopt;
        } else if (arg == "--drop") {
            if (!count(faults.DropNext)) return std::nullopt;
        } else if (arg == "--late-last") {
            std::size_t ms = 0;
            if (!count(ms)) return std::nullopt;
            faults.LateLastByte = std::chrono::milliseconds(ms);
        } else if (arg == "--spoil") {
            if (!count(faults.SpoilSamples)) return std::nullopt;
        } else if (arg == "--foreign-text" && !inlineValue) {
            args.Options.Device = TDevice::ForeignText;
        } else if (arg == "--foreign-gap") {
            std::size_t ms = 0;
            if (!count(ms)) return std::nullopt;
            args.Options.ForeignGap = std::chrono::milliseconds(ms);
        } else if (arg == "--never-reads" && !inlineValue) {
            args.Options.Device = TDevice::NeverReads;
        } else if (arg == "--link") {
            const auto v = value();
            if (!v) return std::nullopt;
            args.Link = std::string(*v);
        } else {
            Error = "unknown option: " + std::string(Argv[i]);
            return std::nullopt;
        }
    }
    return args;
}

// Makes Link point at Target; an old symbolic link there is replaced, anything else is left alone.
bool MakeLink(const std::string& Link, const std::string& Target) {
    struct stat st {};
    if (::lstat(Link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::cerr << "orvivna-sim: " << Link << " exists and is not a symbolic link\n";
            return false;
        }
        ::unlink(Link.c_str());
    }
    if (::symlink(Target.c_str(), Link.c_str()) != 0) {
        std::cerr << "orvivna-sim: cannot link " << Link << ": " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<TArgs> args = ParseArgs(argc, argv, error);
    if (!args) {
        std::cerr << "orvivna-sim: " << error << "\nTry 'orvivna-sim --help'.\n";
        return 2;
    }
    if (args->Help) {
        std::cout << kUsage;
        return 0;
    }

    // Signals are taken by sigwait below; the simulator's thread inherits the blocked mask. SIGUSR1 is
    // how that thread tells us it has hung up.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    TSimOptions options = args->Options;
    options.OnHangUp = [] { ::kill(::getpid(), SIGUSR1); };
    TSimulator sim(options);
    try {
        sim.Start();
    } catch (const std::system_error& e) {
        std::cerr << "orvivna-sim: cannot create a pseudo-terminal: " << e.what() << '\n';
        return 1;
    }
    const std::string path = sim.SlavePath();
    if (!args->Link.empty() && !MakeLink(args->Link, path)) return 1;

    std::cout << path << '\n' << std::flush;
    std::cerr << "orvivna-sim: model " << ModelName(options.Model) << ", clock " << std::setprecision(15)
              << options.ClockHz << " Hz, " << (options.Pacing.Enabled ? "paced" : "unpaced") << "; serving "
              << path << (args->Link.empty() ? "" : " (" + args->Link + ")") << " until interrupted\n";

    int sig = 0;
    while (sigwait(&signals, &sig) != 0) {
    }
    if (sig == SIGUSR1)
        std::cerr << "orvivna-sim: hung up after " << options.Faults.HangUpAfter << " sweeps\n";
    sim.Stop();
    if (!args->Link.empty()) ::unlink(args->Link.c_str());
    std::cerr << "orvivna-sim: " << sim.RequestCount() << " requests, " << sim.ReplyCount() << " replies\n";
    return 0;
}
