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

#ifdef _WIN32
// The serial ports Windows lists under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in the key's own order
// (which decides which of several VCPs is preselected): value name the device (\Device\VCP0), value
// data the port name (COM3), both as UTF-8. Empty when the key is missing.
std::vector<PortRecord> RegistryPortRecords();
#endif

} // namespace orvi
