// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/portlist.h"

#include <algorithm>
#include <charconv>

namespace orvi {

namespace {
// "COM12" -> 12; the whole rest of the name must be a decimal number.
bool PortNumber(const std::string& PortName, int& Number) {
    if (PortName.size() <= 3) return false;
    const char* first = PortName.data() + 3;
    const char* last = PortName.data() + PortName.size();
    const auto res = std::from_chars(first, last, Number);
    return res.ec == std::errc() && res.ptr == last;
}

// The list with the entry Preferred names, else the last VCP, selected; -1 when neither is listed.
PortList ListPorts(const std::vector<PortRecord>& Records, const std::string& Preferred) {
    PortList list;
    std::string remembered;
    for (const PortRecord& r : Records) {
        PortEntry entry{r.PortName, -1, r.DevicePath};
        if (r.DevicePath.empty() && !PortNumber(r.PortName, entry.ComNumber))
            continue; // unusable, but the others are still listed
        list.Entries.push_back(std::move(entry));
        if (r.DeviceName.find("VCP") != std::string::npos) remembered = r.PortName;
    }
    std::stable_sort(list.Entries.begin(), list.Entries.end(),
                     [](const PortEntry& a, const PortEntry& b) { return a.Text < b.Text; });
    if (list.Entries.empty()) return list;
    auto indexOf = [&](const std::string& text) {
        for (size_t i = 0; i < list.Entries.size(); ++i)
            if (!text.empty() && list.Entries[i].Text == text) return static_cast<int>(i);
        return -1;
    };
    list.Selected = indexOf(Preferred);
    if (list.Selected < 0) list.Selected = indexOf(remembered);
    return list;
}

} // namespace

PortList BuildPortList(const std::vector<PortRecord>& Records, const std::string& Preferred) {
    PortList list = ListPorts(Records, Preferred);
    if (list.Selected < 0 && !list.Entries.empty()) list.Selected = 0;
    return list;
}

PortList BuildPortListWithDemo(const std::vector<PortRecord>& Records, const std::string& Preferred,
                               const std::string& DemoText, bool PreferDemo) {
    PortList list = ListPorts(Records, Preferred);
    list.Entries.push_back({DemoText, -1, {}});
    if (PreferDemo || list.Selected < 0) list.Selected = static_cast<int>(list.Entries.size()) - 1;
    return list;
}

std::string PortPath(const PortEntry& Entry) {
    return Entry.DevicePath.empty() ? Entry.Text : Entry.DevicePath;
}

std::string RememberedPortName(const std::vector<PortRecord>& Records,
                               const std::vector<std::string>& Serials, const std::string& Path,
                               const std::string& Serial) {
    if (!Path.empty())
        for (const PortRecord& r : Records)
            if ((r.DevicePath.empty() ? r.PortName : r.DevicePath) == Path) return r.PortName;
    if (!Serial.empty())
        for (size_t i = 0; i < Records.size() && i < Serials.size(); ++i)
            if (Serials[i] == Serial) return Records[i].PortName;
    return {};
}

} // namespace orvi
