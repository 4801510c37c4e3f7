// SPDX-License-Identifier: GPL-3.0-or-later
// orvivna-sim: a simulated instrument on a pseudo-terminal, for trying the program without hardware.

#include "core/readfile.h"
#include "sim/simulator.h"
#include "sim/touchstone.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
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

  --model NAME       load on the port: load50 (default), open, short, resonant (a dipole near
                     14.2 MHz), multiband (a fan dipole for 80, 40, 20, 15 and 10 m), parallel (a
                     parallel RLC resonating at 10 MHz, Q 8, 200 ohms there), coax (25 ohms at the
                     end of 7 m of 50-ohm coax, velocity factor 0.66, 2 dB/100 m at 10 MHz), cable
                     (a feed line into a load, below; without --line 10 m of 50-ohm line, open)
  --line M[,OHMS]    with --model cable: a piece of line M metres long of OHMS (default 50); given
                     again, pieces in series from the port outward: --line 5 --line 1,75 --line 6.3
  --vf V             with --model cable: the line's velocity factor, above 0 and at most 1 (default
                     0.66)
  --loss DB          with --model cable: its matched loss in dB per 100 m at 10 MHz (default 2),
                     growing with the square root of the frequency
  --far-end LOAD     with --model cable: the load at the line's far end: open (default), short, R,X
                     in ohms, or a model's name (resonant: the series-RLC antenna)
  --load R,X         load of fixed impedance R + jX ohms instead (R >= 0, X signed), e.g. 25,0 or 50,-50
  --load FILE.s1p    load played from a one-port Touchstone 1.1 file (a regular file of at most 4 MiB):
                     interpolated between its points, held beyond its ends; of --model and --load,
                     the last one given counts
  --bridge NAME      ideal (default): the load's own words; typical: tracking off by up to 2 dB (ripple
                     and tilt), 40 dB directivity, source match 0.1, a phase detector that compresses
                     near 0 and 180 degrees, and a fraction of a count of noise
  --seed N           seed of the typical bridge's noise (default 1): the same seed, the same bytes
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

// The help states these.
static_assert(kDefaultSeed == 1);
static_assert(kDefaultLineMetres == 10.0 && kDefaultLineVelocity == 0.66 && kDefaultLineDbPer100m == 2.0);
static_assert(orvi::kMaxSweepFileBytes == std::size_t{4} << 20);

template <typename T> std::optional<T> ParseValue(std::string_view Text) {
    T value{};
    const auto res = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return std::nullopt;
    return value;
}

// "R,X" in ohms: R at least 0, X of either sign; both finite.
std::optional<TImpedance> ParseImpedance(std::string_view Text) {
    const std::size_t comma = Text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view x = Text.substr(comma + 1);
    if (x.starts_with('+')) x.remove_prefix(1);
    const auto r = ParseValue<double>(Text.substr(0, comma));
    const auto im = ParseValue<double>(x);
    if (!r || !im || !std::isfinite(*r) || !std::isfinite(*im) || !(*r >= 0)) return std::nullopt;
    return TImpedance{{*r, *im}};
}

bool IsTouchstoneName(std::string_view Path) {
    constexpr std::string_view kSuffix = ".s1p";
    if (Path.size() <= kSuffix.size()) return false;
    const std::string_view end = Path.substr(Path.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kSuffix[i]) return false;
    return true;
}

// The load of --load, or an error text.
std::optional<TLoad> ParseLoad(std::string_view Value, std::string& Error) {
    if (!IsTouchstoneName(Value)) {
        if (const auto z = ParseImpedance(Value)) return *z;
        Error = "--load: neither R,X in ohms (R at least 0) nor a .s1p file: " + std::string(Value);
        return std::nullopt;
    }
    const std::string path(Value);
    const orvi::TFileRead file = orvi::ReadRegularFile(path, orvi::kMaxSweepFileBytes);
    if (!file.Ok()) {
        Error = "--load: " + file.Message;
        return std::nullopt;
    }
    TTouchstoneRead read = ReadTouchstoneLoad(file.Bytes);
    if (!read.Table) {
        Error = "--load " + path + ": " + read.Message;
        return std::nullopt;
    }
    return std::move(*read.Table);
}

constexpr std::string_view kCableModel = "cable";

// "M" or "M,OHMS": a length above 0 and an impedance above 0.
std::optional<TLinePiece> ParsePiece(std::string_view Text) {
    const std::size_t comma = Text.find(',');
    const auto metres = ParseValue<double>(Text.substr(0, comma));
    const auto ohms = comma == std::string_view::npos ? std::optional<double>(kReferenceOhms)
                                                      : ParseValue<double>(Text.substr(comma + 1));
    if (!metres || !ohms || !std::isfinite(*metres) || !std::isfinite(*ohms) || !(*metres > 0) ||
        !(*ohms > 0))
        return std::nullopt;
    return TLinePiece{*metres, *ohms};
}

// The far end of --far-end into Line; false when Text is none.
bool ParseFarEnd(std::string_view Text, TFeedLine& Line) {
    if (Text == "open") {
        Line.End = TLineEnd::Open;
    } else if (Text == "short") {
        Line.End = TLineEnd::Short;
    } else if (const auto z = ParseImpedance(Text)) {
        Line.End = TLineEnd::Impedance;
        Line.EndOhms = z->Ohms;
    } else if (const auto model = ParseModel(Text)) {
        Line.End = TLineEnd::Model;
        Line.EndModel = *model;
    } else {
        return false;
    }
    return true;
}

struct TArgs {
    TSimOptions Options;
    std::string Link;
    bool Help = false;
};

// Returns the parsed options, or an error text.
std::optional<TArgs> ParseArgs(int Argc, char** Argv, std::string& Error) {
    TArgs args;
    TFeedLine line = DefaultFeedLine();
    bool piecesGiven = false;
    std::string_view lineOption; // the first option that describes the cable, when one was given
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
            if (*v == kCableModel) {
                args.Options.Load = TFeedLine{}; // made from the line's options once all are read
                continue;
            }
            const auto model = ParseModel(*v);
            if (!model) {
                Error = "unknown model: " + std::string(*v);
                return std::nullopt;
            }
            args.Options.Load = *model;
        } else if (arg == "--load") {
            const auto v = value();
            if (!v) return std::nullopt;
            auto load = ParseLoad(*v, Error);
            if (!load) return std::nullopt;
            args.Options.Load = std::move(*load);
        } else if (arg == "--line" || arg == "--vf" || arg == "--loss" || arg == "--far-end") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (lineOption.empty()) lineOption = arg;
            if (arg == "--line") {
                const auto piece = ParsePiece(*v);
                if (!piece) {
                    Error = "--line: not M or M,OHMS (both above 0): " + std::string(*v);
                    return std::nullopt;
                }
                if (!piecesGiven) line.Pieces.clear();
                piecesGiven = true;
                line.Pieces.push_back(*piece);
            } else if (arg == "--vf") {
                const auto vf = ParseValue<double>(*v);
                if (!vf || !(*vf > 0 && *vf <= 1)) {
                    Error = "--vf: not a velocity factor above 0 and at most 1: " + std::string(*v);
                    return std::nullopt;
                }
                line.VelocityFactor = *vf;
            } else if (arg == "--loss") {
                const auto db = ParseValue<double>(*v);
                if (!db || !std::isfinite(*db) || !(*db >= 0)) {
                    Error = "--loss: not a loss of 0 dB or more: " + std::string(*v);
                    return std::nullopt;
                }
                line.DbPer100mAt10MHz = *db;
            } else if (!ParseFarEnd(*v, line)) {
                Error = "--far-end: neither open, short, R,X in ohms (R at least 0) nor a model: " +
                        std::string(*v);
                return std::nullopt;
            }
        } else if (arg == "--bridge") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto bridge = ParseBridge(*v);
            if (!bridge) {
                Error = "unknown bridge: " + std::string(*v) + " (known: ideal, typical)";
                return std::nullopt;
            }
            args.Options.Bridge = *bridge;
        } else if (arg == "--seed") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto seed = ParseValue<uint64_t>(*v);
            if (!seed) {
                Error = "--seed: not a number from 0 to 18446744073709551615: " + std::string(*v);
                return std::nullopt;
            }
            args.Options.Seed = *seed;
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
    if (std::holds_alternative<TFeedLine>(args.Options.Load)) {
        args.Options.Load = line;
    } else if (!lineOption.empty()) {
        Error = std::string(lineOption) + " describes the line of --model cable, which is not the load";
        return std::nullopt;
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
    std::cerr << "orvivna-sim: load " << LoadText(options.Load) << ", bridge " << BridgeName(options.Bridge);
    if (options.Bridge != TBridge::Ideal) std::cerr << " (seed " << options.Seed << ")";
    std::cerr << ", clock " << std::setprecision(15) << options.ClockHz << " Hz, "
              << (options.Pacing.Enabled ? "paced" : "unpaced") << "; serving " << path
              << (args->Link.empty() ? "" : " (" + args->Link + ")") << " until interrupted\n";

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
