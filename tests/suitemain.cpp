// SPDX-License-Identifier: GPL-3.0-or-later
#include "suiteentry.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::test {
namespace {

struct TSuite {
    std::string Name;
    TSuiteRun Run;
};

std::vector<TSuite>& Suites() {
    static std::vector<TSuite> All;
    return All;
}

std::string SuiteName(std::string_view File) {
    const auto Slash = File.find_last_of("/\\");
    if (Slash != std::string_view::npos) File.remove_prefix(Slash + 1);
    return std::string(File.substr(0, File.find('.')));
}

} // namespace

TSuiteEntry::TSuiteEntry(const char* File, TSuiteRun Run) {
    Suites().push_back({SuiteName(File), Run});
}

} // namespace orvi::test

// PROGRAM SUITE [Qt Test options]: runs SUITE as its own program would, named SUITE, so that the
// application's name, the settings it finds and Qt Test's output are the suite's.
int main(int argc, char* argv[]) {
    const auto& Suites = orvi::test::Suites();
    const std::string_view Wanted = argc > 1 ? argv[1] : "";
    for (const auto& Suite : Suites) {
        if (Suite.Name != Wanted) continue;
        std::vector<char*> Args(argv + 1, argv + argc);
        Args.push_back(nullptr);
        return Suite.Run(argc - 1, Args.data());
    }
    std::fprintf(stderr, "usage: %s SUITE [Qt Test options]; the suites here:\n", argv[0]);
    for (const auto& Suite : Suites)
        std::fprintf(stderr, "  %s\n", Suite.Name.c_str());
    return 2;
}
