// Machine facts from the Linux kernel's files.
#include "Platform/Os/PlatSysInfo.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace {

// Reads at most 64 KiB of a small kernel file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string* out) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f)
        return false;
    out->clear();
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && out->size() < 65536)
        out->append(buf, got);
    std::fclose(f);
    return true;
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "cardN" with only digits after it (not "card0-HDMI-A-1" connectors).
bool IsCardName(const std::string& name) {
    if (name.size() < 5 || name.compare(0, 4, "card") != 0)
        return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

bool ParseDecimal(const std::string& text, uint64_t* value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size() || text[i] < '0' || text[i] > '9')
        return false;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v > (UINT64_MAX - 9) / 10)
            return false;
        v = v * 10 + uint64_t(text[i] - '0');
    }
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i != text.size())
        return false;
    *value = v;
    return true;
}

}  // namespace

bool PlatParseHexId(const char* text, size_t size, uint32_t* value) {
    size_t i = 0;
    while (i < size && IsSpace(text[i])) ++i;
    if (i + 2 > size || text[i] != '0' || (text[i + 1] != 'x' && text[i + 1] != 'X'))
        return false;
    i += 2;
    uint32_t v = 0;
    size_t digits = 0;
    for (; i < size; ++i, ++digits) {
        char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else break;
        if (digits == 8)
            return false;
        v = v << 4 | d;
    }
    while (i < size && IsSpace(text[i])) ++i;
    if (digits == 0 || i != size)
        return false;
    *value = v;
    return true;
}

bool PlatParseCdromInfo(const char* text, size_t size, bool* dvd) {
    // Rows are "Label:<tabs>value<tab>value...", one value per drive.
    bool described = false;
    *dvd = false;
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        std::string line(text + pos, end - pos);
        pos = end + 1;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string label = line.substr(0, colon);
        std::string values = line.substr(colon + 1);
        bool anyValue = false;
        bool anyOne = false;
        size_t i = 0;
        while (i < values.size()) {
            while (i < values.size() && IsSpace(values[i])) ++i;
            size_t start = i;
            while (i < values.size() && !IsSpace(values[i])) ++i;
            if (i > start) {
                anyValue = true;
                if (i - start == 1 && values[start] == '1')
                    anyOne = true;
            }
        }
        if (label == "drive name" && anyValue)
            described = true;
        else if (label == "Can read DVD" && anyOne)
            *dvd = true;
    }
    if (!described)
        *dvd = false;
    return described;
}

void PlatGetMachineFacts(PlatMachineFacts* facts, const char* root) {
    *facts = PlatMachineFacts{};
    const std::string base = root ? root : "";
    const bool real = base.empty();

    if (real) {
        long n = sysconf(_SC_NPROCESSORS_CONF);
        facts->processors = n > 0 ? uint32_t(n) : 0;
        struct sysinfo si;
        if (sysinfo(&si) == 0)
            facts->physicalBytes = uint64_t(si.totalram) * (si.mem_unit ? si.mem_unit : 1);
    }

    std::string text;
    for (const std::string& card : ListDir(base + "/sys/class/drm")) {
        if (!IsCardName(card))
            continue;
        const std::string dev = base + "/sys/class/drm/" + card + "/device/";
        uint32_t vendor = 0, device = 0;
        if (!ReadSmallFile(dev + "vendor", &text) || !PlatParseHexId(text.data(), text.size(), &vendor))
            continue;
        if (!ReadSmallFile(dev + "device", &text) || !PlatParseHexId(text.data(), text.size(), &device))
            continue;
        facts->adapterVendor = vendor;
        facts->adapterDevice = device;
        uint64_t vram = 0;
        if (ReadSmallFile(dev + "mem_info_vram_total", &text) && ParseDecimal(text, &vram))
            facts->videoBytes = vram;
        break;
    }

    const std::vector<std::string> nets = ListDir(base + "/sys/class/net");
    facts->connectionKnown = !nets.empty();
    for (const std::string& net : nets) {
        uint64_t type = 0;
        uint32_t flags = 0;
        // ARPHRD_PPP (512): a dial-up link; counted only while it is up
        // (IFF_UP in its flags).
        if (ReadSmallFile(base + "/sys/class/net/" + net + "/type", &text) && ParseDecimal(text, &type) &&
            type == 512 && ReadSmallFile(base + "/sys/class/net/" + net + "/flags", &text) &&
            PlatParseHexId(text.data(), text.size(), &flags) && (flags & 1))
            facts->modem = true;
    }

    if (ReadSmallFile(base + "/proc/sys/dev/cdrom/info", &text))
        facts->driveKindKnown = PlatParseCdromInfo(text.data(), text.size(), &facts->dvd);
}
