// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/portlist.h"

#include <cwchar>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace orvi {

namespace {
std::string Utf8(const wchar_t* Text, int Len) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, Text, Len, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, Text, Len, out.data(), size, nullptr, nullptr);
    return out;
}
} // namespace

std::vector<PortRecord> RegistryPortRecords() {
    std::vector<PortRecord> records;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return records;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLen = 256;
        wchar_t data[256] = {};
        DWORD dataSize = sizeof(data) - sizeof(wchar_t); // room for a terminator
        DWORD type = 0;
        const LONG r =
            RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<LPBYTE>(data), &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        records.push_back(
            {Utf8(name, static_cast<int>(nameLen)), Utf8(data, static_cast<int>(std::wcslen(data))), {}});
    }
    RegCloseKey(key);
    return records;
}

} // namespace orvi
