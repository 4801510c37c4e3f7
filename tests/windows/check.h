// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows serial test's harness: a table of named cases run one after the other. A failed check
// ends its case with the place and both values; the other cases still run. A case that cannot see
// what it is about where it runs ends as skipped, with the reason, and does not count as passed. A
// case that does not end within its limit ends the program, so that a deadlock fails loudly instead
// of hanging the run.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace wintest {

struct TFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TSkipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ends the case as skipped: where it runs, what it is about cannot be observed.
[[noreturn]] inline void Skip(const std::string& Reason) {
    throw TSkipped(Reason);
}

// Bytes as text, with anything unprintable escaped; long ones shortened.
inline std::string Show(const std::string& S) {
    std::string out = "\"";
    for (std::size_t i = 0; i < S.size() && i < 48; ++i) {
        const auto c = static_cast<unsigned char>(S[i]);
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\x%02x", c);
        out += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? std::string(1, static_cast<char>(c)) : esc;
    }
    out += S.size() > 48 ? "\"... (" + std::to_string(S.size()) + " bytes)" : "\"";
    return out;
}
inline std::string Show(const char* S) {
    return Show(std::string(S));
}
template <typename T> std::string Show(const T& V) {
    std::ostringstream out;
    if constexpr (std::is_enum_v<T>)
        out << static_cast<long long>(V);
    else if constexpr (std::is_integral_v<T>)
        out << +V;
    else if constexpr (requires { out << V; })
        out << V;
    else {
        out << "{";
        for (const auto& e : V)
            out << Show(e) << ",";
        out << "}";
    }
    return out.str();
}

[[noreturn]] inline void Fail(const char* File, int Line, const std::string& What) {
    std::string file = File;
    if (const auto slash = file.find_last_of("/\\"); slash != std::string::npos) file.erase(0, slash + 1);
    throw TFailure(file + ":" + std::to_string(Line) + ": " + What);
}

#define CHECK(Cond)                                                                                          \
    do {                                                                                                     \
        if (!(Cond)) ::wintest::Fail(__FILE__, __LINE__, "CHECK(" #Cond ")");                                \
    } while (0)

#define CHECK_MSG(Cond, Message)                                                                             \
    do {                                                                                                     \
        if (!(Cond)) ::wintest::Fail(__FILE__, __LINE__, "CHECK(" #Cond "): " + std::string(Message));       \
    } while (0)

#define CHECK_EQ(A, B)                                                                                       \
    do {                                                                                                     \
        const auto& a_ = (A);                                                                                \
        const auto& b_ = (B);                                                                                \
        if (!(a_ == b_))                                                                                     \
            ::wintest::Fail(__FILE__, __LINE__,                                                              \
                            #A " == " #B ": " + ::wintest::Show(a_) + " != " + ::wintest::Show(b_));         \
    } while (0)

struct TCase {
    std::string Name;
    std::function<void()> Run;
    std::chrono::seconds Limit{60};
};

// Runs the cases whose name contains Filter; prints "PASS name", "FAIL name: why" or
// "SKIP name: why" for each and "N passed, N failed, N skipped" last. Returns the number failed.
inline int RunAll(const std::vector<TCase>& Cases, const std::string& Filter) {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (const TCase& c : Cases) {
        if (c.Name.find(Filter) == std::string::npos) continue;
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!cv.wait_for(lock, c.Limit, [&] { return done; })) {
                std::printf("FAIL %s: no end within %lld s\n%d passed, %d failed, %d skipped\n",
                            c.Name.c_str(), static_cast<long long>(c.Limit.count()), passed, failed + 1,
                            skipped);
                std::fflush(stdout);
                std::_Exit(1);
            }
        });
        std::string why;
        bool skip = false;
        std::string skipWhy;
        try {
            c.Run();
        } catch (const TSkipped& e) {
            skip = true;
            skipWhy = e.what();
        } catch (const TFailure& e) {
            why = e.what();
        } catch (const std::exception& e) {
            why = std::string("exception: ") + e.what();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        cv.notify_all();
        watchdog.join();
        if (!why.empty()) {
            ++failed;
            std::printf("FAIL %s: %s\n", c.Name.c_str(), why.c_str());
        } else if (skip) {
            ++skipped;
            std::printf("SKIP %s: %s\n", c.Name.c_str(), skipWhy.c_str());
        } else {
            ++passed;
            std::printf("PASS %s\n", c.Name.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    std::fflush(stdout);
    return failed;
}

} // namespace wintest
