// What the account management tests share: the screen's login-layer calls
// answered from one recorded account, and the lines a content list holds,
// read back from its items as "text [cN] [count argument]".
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActEdit.h"

namespace acteditest {

// Gives the account management screen a login layer made of recorded data. The functions in
// Recorder's table capture nothing and work on the one record behind G(): a test sets the account
// and features there before it opens the screen, and reads the logged calls afterwards. ListLines
// works in the other direction, asking each list item for its line and turning it into text that
// can be compared.
struct Account {
    int32_t  territory;
    uint32_t type;
    uint64_t content, feature;
};
struct Recorded {
    Account                      account{0, 3, 0, 0};
    std::map<uint32_t, uint32_t> features;
    std::vector<std::u16string>  resets;
    std::vector<uint32_t>        cancels, links, asked;
};
inline Recorded& G() {
    static Recorded g;
    return g;
}

inline const ActEditGc& Recorder() {
    // The entries are matched to ActEditGc's members by position, so their order has to follow
    // that struct.
    static const ActEditGc gc = {
        [](const char16_t* e) { G().resets.push_back(e ? e : u""); },
        [](uint32_t kind) { G().cancels.push_back(kind); },
        [](char16_t* out, uint32_t chars) {
            const std::u16string& e = logintest::C().accountEmail;
            // chars includes the terminator and must be at least 1; with 4, "abcdef" is cut to
            // "abc".
            const size_t n = std::min<size_t>(e.size(), chars - 1);
            std::char_traits<char16_t>::copy(out, e.data(), n);
            out[n] = 0;
        },
        [] { return G().account.territory; },
        [] { return G().account.type; },
        [](uint32_t) { return G().account.content; },
        [](uint32_t) { return G().account.feature; },
        [](uint32_t id) -> uint32_t {
            G().asked.push_back(id);
            const auto it = G().features.find(id);
            return it == G().features.end() ? 0 : it->second;
        },
        [](uint32_t id) { G().links.push_back(id); },
    };
    return gc;
}

inline std::string LineText(const ActContentLine& l) {
    // Text 120 with count 3 and argument 901301 becomes "120 3 901301"; zero parts are left out.
    std::string s = std::to_string(l.textId);
    if (l.chapter) s += " c" + std::to_string(l.chapter);
    if (l.count) s += " " + std::to_string(l.count) + " " + std::to_string(l.argTextId);
    return s;
}

// The lines of a content list (its scrolling view), in list order.
inline std::vector<std::string> ListLines(FrameId view) {
    std::vector<std::string> out;
    const FrameId list = view ? CtlViewGetContent(view) : 0;
    if (!list) return out;
    FrameId  item = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    // Each step continues from the id the previous one wrote.
    while (item) {
        ActContentLine l{};
        FrameSendMessage(item, ACT_EDIT_LINE_MSG_GET, 0, reinterpret_cast<uintptr_t>(&l));
        out.push_back(LineText(l));
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &item, &id);
    }
    return out;
}

}  // namespace acteditest
