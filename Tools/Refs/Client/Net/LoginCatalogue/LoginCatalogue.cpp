// Prints the login message catalogue as compiled into the client, one message
// a line: "<channel> <direction> | <code> | <fields>", each field as its
// reading and its descriptor word in hex ("u32 0x404", "text[32] 0x2017",
// "count + bytes (max 92) 0x5C0B 0x6").
//   LoginCatalogue               print the tables
//   LoginCatalogue --check FILE  compare them with FILE, a copy typed by hand
//                                in the same notation ("FIELD ×N" repeats a
//                                field); exit 1 and name every line that differs
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Client/Net/GcMsg.h"

namespace {

std::string Hex(uint32_t w) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", w);
    return b;
}

// The reading of a field follows from its word alone, so a word typed with
// the wrong type or size prints a different reading as well.
std::string Field(const uint32_t* desc, uint32_t words, uint32_t& i) {
    const uint32_t w = desc[i];
    const uint32_t n = MsgFieldSize(w);
    const uint32_t s = MsgFieldShift(w);
    switch (MsgFieldType(w)) {
    case MSG_FIELD_SMALL:
        return (n == 4 ? "u32 " : n == 2 ? "u16 " : n == 1 ? "u8 " : "small[" + std::to_string(n) + "] ") + Hex(w);
    case MSG_FIELD_FIXED: return "bytes[" + std::to_string(n) + "] " + Hex(w);
    case MSG_FIELD_FIXEDB: return "bytes9[" + std::to_string(n) + "] " + Hex(w);
    case MSG_FIELD_STRING: return "text[" + std::to_string(n) + "] " + Hex(w);
    case MSG_FIELD_GROUP: return "group[" + std::to_string(n) + "] " + Hex(w);
    case MSG_FIELD_COUNT:
        if (i + 1 < words && MsgFieldType(desc[i + 1]) == MSG_FIELD_VAR) {
            ++i;
            return std::string(s == 2 ? "count + u32 list (max " : s == 0 ? "count + bytes (max " : "count + ? (max ") +
                   std::to_string(n) + ") " + Hex(w) + " " + Hex(desc[i]);
        }
        return "count " + Hex(w);
    default: return "type" + std::to_string(MsgFieldType(w)) + " " + Hex(w);
    }
}

std::string Line(const char* name, const MsgSendEntry& e) {
    std::string out = std::string(name) + " | " + std::to_string(e.desc[0]) + " | ";
    if (e.words == 1) return out + "(no fields)";
    for (uint32_t i = 1; i < e.words; ++i) {
        if (i > 1) out += "; ";
        out += Field(e.desc, e.words, i);
    }
    return out;
}

std::vector<std::string> Printed() {
    std::vector<std::string> lines;
    const struct {
        const char* name;
        GcMsgTable  table;
    } tables[] = {{"login c2s", GcMsgLoginSend()},
                  {"login s2c", GcMsgLoginRecv()},
                  {"game c2s", GcMsgGameSend()},
                  {"game s2c", GcMsgGameRecv()}};
    for (const auto& t : tables)
        for (uint32_t k = 0; k < t.table.count; ++k) lines.push_back(Line(t.name, t.table.entries[k]));
    return lines;
}

// "u32 0x404 ×5" -> five fields; "... 0x802B 0x6 ×2" -> the pair twice.
std::string Expand(const std::string& line) {
    const size_t bar = line.rfind(" | ");
    if (bar == std::string::npos) return line;
    std::string head = line.substr(0, bar + 3), rest = line.substr(bar + 3), out;
    size_t at = 0;
    while (at <= rest.size()) {
        size_t semi = rest.find("; ", at);
        std::string f = rest.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
        size_t times = f.find(" \u00d7");
        int count = 1;
        if (times != std::string::npos) {
            count = std::atoi(f.c_str() + times + std::strlen(" \u00d7"));
            f.resize(times);
        }
        for (int c = 0; c < count; ++c) out += (out.empty() ? "" : "; ") + f;
        if (semi == std::string::npos) break;
        at = semi + 2;
    }
    return head + out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> printed = Printed();
    if (argc == 1) {
        for (const auto& l : printed) std::printf("%s\n", l.c_str());
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--check") != 0) {
        std::fprintf(stderr, "usage: LoginCatalogue [--check FILE]\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "LoginCatalogue: cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<std::string> typed;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) typed.push_back(Expand(l));
    int bad = 0;
    const size_t n = typed.size() > printed.size() ? typed.size() : printed.size();
    for (size_t k = 0; k < n; ++k) {
        const std::string a = k < printed.size() ? printed[k] : "(missing)";
        const std::string b = k < typed.size() ? typed[k] : "(missing)";
        if (a != b) {
            std::printf("line %zu differs:\n  tables: %s\n  typed:  %s\n", k + 1, a.c_str(), b.c_str());
            ++bad;
        }
    }
    std::printf("%zu messages compared, %d differ\n", n, bad);
    return bad ? 1 : 0;
}
