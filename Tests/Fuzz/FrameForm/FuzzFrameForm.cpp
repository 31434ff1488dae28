// Fuzz target of the form loader: the input is a form file's text as UTF-16
// little-endian units (a U+FEFF is put in front). The forms are loaded into
// an empty form table, applied to a parent whose children carry the first
// control names of the text, and laid out. Every form and control loaded
// must fit the table's fields (no value cut to 16 bits: a control's design
// values read back within range), and the layout must finish.
// Seeds in corpus/ are hand-written: the worked example dialog, hash
// collisions of form names and keys, values past 16 bits, missing
// "DefSize", letters mixed with other characters, and a text cut in a line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Base/rtl/Profile.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 15)) return 0;
    std::u16string text(1, u'\uFEFF');
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
    FrameFormsReset();
    HProfile profile = ProfileCreate();
    ProfileParseText(profile, text.data(), uint32_t(text.size()));
    FrameLoadFormsFromProfile(profile, u"fuzz");

    FrameRootCreate();
    FrameComputeScreen(1024, 768);
    const FrameId parent = FrameCreate(0, 0, 0, nullptr, 0, u"parent");
    FrameSetRect(parent, {10, 10}, {500, 400});
    Handle sections = ProfileSectionEnumOpen(profile);
    uint32_t made = 0;
    while (const char16_t* form = ProfileSectionEnumNext(sections)) {
        Handle keys = ProfileKeyEnumOpen(profile, form);
        while (const char16_t* key = ProfileKeyEnumNext(keys)) {
            if (made++ < 64) FrameCreate(parent, 0, made, nullptr, 0, key);
        }
        HandleClose(keys);
        const uint32_t end = FrameApplyForm(parent, form);
        if (end > FrameFormControlCount()) std::abort();
        FrameRunLayout();
    }
    HandleClose(sections);
    for (FrameId c = FrameEnumChild(parent, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(parent, FRAME_REL_NEXT, c)) {
        const FrameSize mn = FrameFormGetMinSize(c);
        if (mn.width < 0 || mn.width > 65535 || mn.height < 0 || mn.height > 65535) std::abort();
        FramePoint p;
        if (FrameFormGetPosition(c, {0, 0}, {500, 400}, {1, 1}, &p) &&
            (!(p.x > -1e6f && p.x < 1e6f) || !(p.y > -1e6f && p.y < 1e6f)))
            std::abort();
    }
    HandleClose(profile);
    FrameRootDestroy();
    FrameReleaseDeadIds();
    FrameResetRouting();
    FrameFormsReset();
    return 0;
}
