// Facts about the machine that the system-information record carries and
// that only the operating system knows: processor count, physical memory,
// the first display adapter's PCI ids, optical drives and the kind of the
// network connection. Everything is best effort; what cannot be read stays
// zero and the matching "known" mark false.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatMachineFacts {
    uint32_t processors;       // logical processors the system has
    uint64_t physicalBytes;    // total physical memory
    uint32_t adapterVendor;    // PCI vendor id of the first DRM card, 0 when none
    uint32_t adapterDevice;    // PCI device id
    uint64_t videoBytes;       // local video memory when the driver reports it
    bool     connectionKnown;  // the network interfaces could be listed
    bool     modem;            // a point-to-point (dial-up) interface is up
    bool     driveKindKnown;   // at least one optical drive was described
    bool     dvd;              // one of them reads DVDs
};

// Reads the facts from /proc, /sys and sysinfo below the given root ("" or
// null for the real file system; tests pass a fixture folder).
void PlatGetMachineFacts(PlatMachineFacts* facts, const char* root);

// Parsers of the kernel's text files, used by PlatGetMachineFacts.
// A hexadecimal id file such as "0x10de\n"; false when it is not one.
bool PlatParseHexId(const char* text, size_t size, uint32_t* value);
// /proc/sys/dev/cdrom/info: drives described, and whether any reads DVDs.
bool PlatParseCdromInfo(const char* text, size_t size, bool* dvd);
