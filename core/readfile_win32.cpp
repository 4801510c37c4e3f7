// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readfile.h"

#include <algorithm>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace orvi {

namespace {

std::wstring Wide(const std::string& Utf8) {
    const int len = static_cast<int>(Utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), len, nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), len, out.data(), size);
    return out;
}

std::string SystemMessage(DWORD Code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, Code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string out = n > 0 ? std::string(text, n) : "error " + std::to_string(Code);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

class THandle {
public:
    explicit THandle(HANDLE H) : FH(H) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() {
        if (FH != INVALID_HANDLE_VALUE) CloseHandle(FH);
    }
    HANDLE Get() const { return FH; }

private:
    HANDLE FH;
};

// Opened for Access; directories too, so that they can be named as such.
HANDLE Open(const std::string& Path, DWORD Access) {
    return CreateFileW(Wide(Path).c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string TooLarge(size_t MaxBytes) {
    return "it is larger than the " + ByteSizeText(MaxBytes) + " allowed for it";
}

// Empty for a regular file within the cap, else the reason; Size gets its size.
std::string Problem(HANDLE H, std::optional<size_t> MaxBytes, unsigned long long& Size) {
    if (GetFileType(H) != FILE_TYPE_DISK) return "it is a device or a pipe, not a regular file";
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(H, &info)) return SystemMessage(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a directory, not a regular file";
    Size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (MaxBytes && Size > *MaxBytes) return TooLarge(*MaxBytes);
    return {};
}

std::string Refusal(const std::string& Path, const std::string& Why) {
    return "Cannot read '" + Path + "': " + Why + ".";
}

} // namespace

std::string FileProblem(const std::string& Path, std::optional<size_t> MaxBytes) {
    const THandle h(Open(Path, 0));
    if (h.Get() == INVALID_HANDLE_VALUE) return {};
    unsigned long long size = 0;
    return Problem(h.Get(), MaxBytes, size);
}

TFileRead ReadRegularFile(const std::string& Path, size_t MaxBytes) {
    const THandle h(Open(Path, GENERIC_READ));
    if (h.Get() == INVALID_HANDLE_VALUE) return {{}, Refusal(Path, SystemMessage(GetLastError()))};
    unsigned long long size = 0;
    if (std::string why = Problem(h.Get(), MaxBytes, size); !why.empty()) return {{}, Refusal(Path, why)};
    // One byte more than the size: a file that grew meanwhile is read on, no further than one byte past
    // the cap.
    TFileRead read;
    read.Bytes.resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    while (true) {
        if (got == read.Bytes.size()) {
            if (got > MaxBytes) return {{}, Refusal(Path, TooLarge(MaxBytes))};
            read.Bytes.resize(std::min(MaxBytes + 1, got * 2));
        }
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(read.Bytes.size() - got, size_t{1} << 20));
        if (!ReadFile(h.Get(), read.Bytes.data() + got, want, &n, nullptr))
            return {{}, Refusal(Path, SystemMessage(GetLastError()))};
        if (n == 0) break;
        got += n;
    }
    read.Bytes.resize(got);
    return read;
}

} // namespace orvi
