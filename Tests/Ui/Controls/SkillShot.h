// What the skill pictures share: a control picture fixture with the skill
// list's text service, one 12-unit body font, the chrome and the six skill
// icons of the painters' art, six named skills and a group in a look.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Engine/Frame/FrFont.h"
#include "Tests/Ui/Controls/ControlShot.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Client/Const/ConstSkill.h"

namespace skillshot {

using namespace controlshot;
using skilllisttest::Texts;

constexpr uint32_t kTextColour = 0xE0E0E0u;

// Skills 1 to 6 draw the painters' icons 700001 to 700006.
inline uint32_t IconFile(uint32_t skill) { return skill >= 1 && skill <= 6 ? 700000 + skill : 0; }

// The chrome of the skill controls and the six icons, into the archive.
inline void PutSkillArt(const std::string& refs) {
    for (uint32_t id : {265556u, 265559u, 143772u}) PutArt(refs, id);
    for (uint32_t s = 1; s <= 6; ++s) PutArt(refs, 700000 + s);
}

// The text service that shows the names the test gave (Texts::Name).
inline void StartTexts() {
    Texts::Get() = Texts{};
    static const FrameTextServices texts{Texts::Decode, Texts::Cancel};
    FrameSetTextServices(&texts);
}

// One 12-unit font, drawn in kTextColour by each of `styles`.
inline void DefineBodyFont(std::initializer_list<uint32_t> styles) {
    FrameFontsReset();
    FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
    for (uint32_t style : styles) FrameDefineTextStyle(style, 0, 0, 0xFF000000u | kTextColour, u"Body");
}

// The skill services with the painters' icons, for the fixture's start and stop.
inline void StartSkills() {
    ConstSkillReset();
    GmCtlSkImageSetIconFileProc(IconFile);
}
inline void StopSkills() {
    GmCtlSkImageSetIconFileProc(nullptr);
    ConstSkillReset();
    Texts::Get() = Texts{};
}

// Skills 1 to 6, named out of name order; `shape` may give a skill more.
template <class Shape>
void NameSixSkills(Shape shape) {
    const char16_t* const kNames[] = {u"Frost", u"Aegis", u"Echo", u"Bolt", u"Dash", u"Charge"};
    for (uint32_t s = 1; s <= 6; ++s) {
        SkillDef d;
        d.nameText = 60000 + s;
        shape(s, d);
        ConstSkillSet(s, d);
        Texts::Name(d.nameText, kNames[s - 1]);
    }
}
inline void NameSixSkills() {
    NameSixSkills([](uint32_t, SkillDef&) {});
}

// An open group of skills 1 to 6 at (100, 200), 400 units square, in `view`.
inline FrameId SixSkillGroup(FrameId parent, uint32_t view) {
    static const GmSkListGroupParams p{0, nullptr, GmCtlSkListEntryCompare};
    const FrameId group = FrameCreate(parent, 0, 1, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    FrameSetRect(group, {100, 200}, {400, 400});
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, view, 0);
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_EXPANDED, 1, 0);
    for (uint32_t s = 1; s <= 6; ++s) {
        const GmSkListEntryRecord r{s, 0};
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
    }
    return group;
}

}  // namespace skillshot
