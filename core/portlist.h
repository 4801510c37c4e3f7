// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace orvi {

// One serial device as the system lists it. On Windows the port name ("COM12") carries the number
// to open; elsewhere the device path is what gets opened.
struct PortRecord {
    std::string DeviceName; // the system's device name; "VCP" in it marks the virtual COM port
    std::string PortName;   // the text shown in the list
    std::string DevicePath; // empty: open by the number in PortName
};

struct PortEntry {
    std::string Text;
    int ComNumber = -1; // with an empty DevicePath
    std::string DevicePath;
};

struct PortList {
    std::vector<PortEntry> Entries; // sorted by text
    int Selected = -1;              // -1 when the list is empty
};

// Builds the list: an entry per usable record (a record opened by number needs a decimal number
// from the fourth character of its port name on), sorted by text. The selected entry is the last
// record whose device name holds "VCP" (case-sensitive), overridden by Preferred when that names a
// listed entry's text, else index 0.
PortList BuildPortList(const std::vector<PortRecord>& Records, const std::string& Preferred = {});
// The same list with the simulated instrument offered last as DemoText. It is preselected with
// PreferDemo, and whenever neither Preferred nor a USB serial device ("VCP") is listed: a legacy
// on-board port (/dev/ttyS0, COM1), which nearly every PC lists, is offered but not taken for the
// instrument.
PortList BuildPortListWithDemo(const std::vector<PortRecord>& Records, const std::string& Preferred,
                               const std::string& DemoText, bool PreferDemo);

#ifdef _WIN32
// The serial ports Windows lists under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in the key's own order
// (which decides which of several VCPs is preselected): value name the device (\Device\VCP0), value
// data the port name (COM3), both as UTF-8. Empty when the key is missing.
std::vector<PortRecord> RegistryPortRecords();
#endif
// Where a port is found again: its device path (where ports open by number, its port name).
std::string PortPath(const PortEntry& Entry);

// The port name of the remembered port among Records: the record at Path, else the one whose USB
// serial number is Serial (Serials[i] is that of Records[i], empty for none), so that an adapter that
// came back under another name is found. Empty when neither is listed.
std::string RememberedPortName(const std::vector<PortRecord>& Records,
                               const std::vector<std::string>& Serials, const std::string& Path,
                               const std::string& Serial);

} // namespace orvi
