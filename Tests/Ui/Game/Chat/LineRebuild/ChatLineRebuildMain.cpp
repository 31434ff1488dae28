// The chat log's line rebuild as a filter over standard input, for the
// Python model of the markup (Tools/Refs/Ui/Game/Chat/chat-line-model):
//
//   ChatLineRebuild FILTER-PROFILE
//
// reads the chat filter's word list from the UTF-16 profile file, then
// answers one line per request line, texts as hexadecimal UTF-16 units
// (four digits each):
//   "R channel mode hex" -> "hex-of-the-rebuilt-text id,kind,hex-code,hex-name ..."
//   "K hex"              -> the template kind of the code (0, 1 or 2)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Client/State/AcctCliTemplateCodec.h"
#include "Client/State/CtChatFilter.h"
#include "Ui/Game/Chat/GmChatLog.h"

namespace {
std::u16string FromHex(const std::string& h) {
    std::u16string s;
    for (size_t i = 0; i + 4 <= h.size(); i += 4) s.push_back(char16_t(std::stoul(h.substr(i, 4), nullptr, 16)));
    return s;
}
std::string ToHex(const std::u16string& s) {
    std::string h;
    char buf[8];
    for (char16_t c : s) {
        std::snprintf(buf, sizeof buf, "%04x", unsigned(c));
        h += buf;
    }
    return h.empty() ? "-" : h;
}
const char16_t* Label(uint32_t kind, void*) { return kind == 0 ? u"Skills: " : u"Gear: "; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ChatLineRebuild FILTER-PROFILE\n";
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::u16string profile;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        profile.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    CtChatFilterSetText(profile.data(), uint32_t(profile.size()));
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op, hex;
        in >> op;
        if (op == "K") {
            in >> hex;
            std::cout << AcctTemplateCodeKind(FromHex(hex == "-" ? "" : hex).c_str()) << "\n" << std::flush;
            continue;
        }
        uint32_t channel = 0, mode = 0;
        in >> channel >> mode >> hex;
        const std::u16string text = FromHex(hex == "-" ? "" : hex);
        Array<char16_t> a;
        CtTextAssign(&a, text.data(), uint32_t(text.size()));
        GmChatLineQuoteParagraphs(&a, channel, mode);
        std::vector<GmChatLogLink> links;
        const GmChatLineLinkEnv env{channel, 0xFF102030u, mode, Label, nullptr};
        GmChatLineParseLinks(&a, env, &links);
        std::cout << ToHex(a.count ? std::u16string(a.data) : std::u16string());
        for (const GmChatLogLink& l : links) std::cout << " " << l.id << "," << l.kind << "," << ToHex(l.code) << "," << ToHex(l.name);
        std::cout << "\n" << std::flush;
        ArrayDestroy(&a);
    }
    return 0;
}
