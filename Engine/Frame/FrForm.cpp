// Forms: the form table, the form file loader and the placement of bound
// children.
//
// The values of a control are kept in 16-bit fields (signed x and y,
// unsigned sizes). A form file is outside data, so a value that does not fit
// its field is refused: the control (or, for "DefSize", the form) is logged
// and skipped instead of being stored cut to 16 bits. The first-control index
// and the control count of a form are 32-bit, so the controls of all loaded
// forms together may exceed 65,535 without one form binding another's.
#include "Engine/Frame/FrForm.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"

using namespace IFrame;

namespace {

// One form. Its controls are the entries of g_controls from firstControl up to, but not including,
// firstControl + controlCount.
struct FormEntry {
    uint32_t hash;
    uint16_t designWidth, designHeight;
    uint32_t firstControl;
    uint32_t controlCount;
};

// One control of a form. formHash leads back to the form's design size, so a frame needs to keep
// only the index of its control.
struct ControlEntry {
    uint32_t key;       // name hash of the child, or its child id (FRAME_FORM_CHILD_ID)
    uint32_t formHash;
    uint32_t anchors;
    int16_t  x, y;
    uint16_t width, height;
    uint16_t minWidth, minHeight;
};
static_assert(sizeof(ControlEntry) == 24, "control entry");

// Insertions move the entries, so a FormEntry pointer must not be kept across one; frames store
// the form's hash instead.
std::vector<FormEntry>    g_forms;     // sorted by hash
// Bound frames hold indexes into this list, so entries may be appended but not reordered or
// removed one by one.
std::vector<ControlEntry> g_controls;  // each form's controls contiguous

// Binary search, which relies on g_forms being sorted; null when no form has the hash.
const FormEntry* FindForm(uint32_t hash) {
    auto it = std::lower_bound(g_forms.begin(), g_forms.end(), hash,
                               [](const FormEntry& f, uint32_t h) { return f.hash < h; });
    return it != g_forms.end() && it->hash == hash ? &*it : nullptr;
}

// Inserts at the sorted position. The caller must have checked that the hash is new. The form
// starts at the current end of g_controls, so its controls have to be appended next, with no
// others in between.
FormEntry* InsertForm(uint32_t hash) {
    auto it = std::lower_bound(g_forms.begin(), g_forms.end(), hash,
                               [](const FormEntry& f, uint32_t h) { return f.hash < h; });
    return &*g_forms.insert(it, FormEntry{hash, 0, 0, uint32_t(g_controls.size()), 0});
}

// Combines the letters in any order and either case, ignoring others: "LRT" gives 0x02 | 0x04 |
// 0x08 = 0x0E. Null or no letters gives 0, which centres the control on both axes.
uint32_t ParseAnchors(const char16_t* s) {
    uint32_t flags = 0;
    for (; s && *s; ++s) {
        switch (*s) {
        case u'B': case u'b': flags |= FRAME_FORM_BOTTOM; break;
        case u'L': case u'l': flags |= FRAME_FORM_LEFT; break;
        case u'R': case u'r': flags |= FRAME_FORM_RIGHT; break;
        case u'T': case u't': flags |= FRAME_FORM_TOP; break;
        case u'S': case u's': flags |= FRAME_FORM_SCREEN; break;
        default: break;
        }
    }
    return flags;
}

bool IsDefSize(const char16_t* key) { return StrCompareNI(key, u"DefSize", 0xFFFFFFFFu) == 0; }

// Reads one control line; false when a value does not fit its field (logged).
bool ReadControl(HProfile profile, const char16_t* form, const char16_t* key, ControlEntry* c) {
    // Fields 0 to 3 are x, y, width and height, and 5 and 6 are the minimum sizes. Field 4 holds
    // the anchor letters, which LoadSection has already parsed.
    const int32_t x = ProfileGetInt(profile, form, key, 0, 0);
    const int32_t y = ProfileGetInt(profile, form, key, 0, 1);
    const uint32_t u[4] = {ProfileGetUnsigned(profile, form, key, 0, 2), ProfileGetUnsigned(profile, form, key, 0, 3),
                           ProfileGetUnsigned(profile, form, key, 0, 5), ProfileGetUnsigned(profile, form, key, 0, 6)};
    static const uint32_t kField[4] = {2, 3, 5, 6};
    const int32_t xy[2] = {x, y};
    // The values are checked at full width before the casts below; an x of 40000 would otherwise
    // be stored as -25536.
    for (uint32_t i = 0; i < 2; ++i) {
        if (xy[i] < INT16_MIN || xy[i] > INT16_MAX) {
            LogMsg(LOG_LEVEL_ERROR,
                   u"Frame: Control '%s' in form '%s': field %u value %d is out of range; the control is skipped.", key,
                   form, i, xy[i]);
            return false;
        }
    }
    // u is packed while the fields are not, so kField supplies the field number for the log.
    for (uint32_t i = 0; i < 4; ++i) {
        if (u[i] > UINT16_MAX) {
            LogMsg(LOG_LEVEL_ERROR,
                   u"Frame: Control '%s' in form '%s': field %u value %u is out of range; the control is skipped.", key,
                   form, kField[i], u[i]);
            return false;
        }
    }
    // The entry is written only after all checks have passed, so a refused control leaves the
    // position and sizes in c untouched.
    c->x = int16_t(x);
    c->y = int16_t(y);
    c->width = uint16_t(u[0]);
    c->height = uint16_t(u[1]);
    c->minWidth = uint16_t(u[2]);
    c->minHeight = uint16_t(u[3]);
    return true;
}

// The forms of the file being loaded: appended unsorted and merged into
// the sorted table once the file is read, so a file of n forms costs
// n log n rather than n squared.
struct LoadedForms {
    std::vector<FormEntry>       added;
    std::unordered_set<uint32_t> hashes;
    // Both places are searched because the forms of this file are not in g_forms until Merge.
    bool Known(uint32_t hash) const { return FindForm(hash) || hashes.count(hash); }
    // The returned pointer is valid only until the next Add, which may move the vector.
    FormEntry* Add(uint32_t hash) {
        hashes.insert(hash);
        added.push_back(FormEntry{hash, 0, 0, uint32_t(g_controls.size()), 0});
        return &added.back();
    }
    // inplace_merge needs both halves sorted, so the new forms are sorted before they are
    // appended. No hash occurs twice, since Known is asked before each Add.
    void Merge() {
        std::sort(added.begin(), added.end(), [](const FormEntry& a, const FormEntry& b) { return a.hash < b.hash; });
        const size_t old = g_forms.size();
        g_forms.insert(g_forms.end(), added.begin(), added.end());
        std::inplace_merge(g_forms.begin(), g_forms.begin() + std::ptrdiff_t(old), g_forms.end(),
                           [](const FormEntry& a, const FormEntry& b) { return a.hash < b.hash; });
    }
};

// Adds one section as a form. When names collide, the form that was there first stays and the
// whole new section is skipped.
void LoadSection(HProfile profile, const char16_t* form, LoadedForms* loaded) {
    const uint32_t hash = StrHashI(form);
    if (loaded->Known(hash)) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: Form '%s' hashes to same value as an existing form.", form);
        return;
    }
    const uint32_t dw = ProfileGetUnsigned(profile, form, u"DefSize", 0, 0);
    const uint32_t dh = ProfileGetUnsigned(profile, form, u"DefSize", 0, 1);
    // Checked before Add, so that a refused form leaves neither an entry nor controls behind.
    if (dw > UINT16_MAX || dh > UINT16_MAX) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: 'DefSize' of form '%s' (%u, %u) is out of range; the form is skipped.", form,
               dw, dh);
        return;
    }
    FormEntry* entry = loaded->Add(hash);
    entry->designWidth = uint16_t(dw);
    entry->designHeight = uint16_t(dh);
    const uint32_t first = uint32_t(g_controls.size());
    // Key hashes of this section only; the same control name may appear in several forms.
    std::unordered_set<uint32_t> seen;
    Handle keys = ProfileKeyEnumOpen(profile, form);
    while (const char16_t* key = ProfileKeyEnumNext(keys)) {
        if (IsDefSize(key)) continue;
        const uint32_t keyHash = StrHashI(key);
        // The first key with a given hash wins. Its hash stays in the set even if its values are
        // refused below, so a later duplicate does not take its place.
        if (!seen.insert(keyHash).second) {
            LogMsg(LOG_LEVEL_ERROR,
                   u"Frame: Control key '%s' in form '%s' hashes to the same value as another key in the same section.",
                   key, form);
            continue;
        }
        ControlEntry c{keyHash, hash, ParseAnchors(ProfileFindValue(profile, form, key, 4)), 0, 0, 0, 0, 0, 0};
        // The placement measures from the design size unless a control is anchored only left or
        // only top. A missing DefSize is logged here, but the control is still loaded, with 0 as
        // the design size.
        if (!(c.anchors & FRAME_FORM_SCREEN)) {
            const uint32_t h = c.anchors & (FRAME_FORM_LEFT | FRAME_FORM_RIGHT);
            const uint32_t v = c.anchors & (FRAME_FORM_TOP | FRAME_FORM_BOTTOM);
            if (h != FRAME_FORM_LEFT && dw == 0)
                LogMsg(LOG_LEVEL_ERROR, u"Control '%s' in form '%s' requires a non-zero 'DefSize' width value", key,
                       form);
            if (v != FRAME_FORM_TOP && dh == 0)
                LogMsg(LOG_LEVEL_ERROR, u"Control '%s' in form '%s' requires a non-zero 'DefSize' height value", key,
                       form);
        }
        if (ReadControl(profile, form, key, &c)) g_controls.push_back(c);
    }
    HandleClose(keys);
    entry->firstControl = first;
    // Counted from the growth of the list rather than from the keys, because refused and duplicate
    // controls were not appended. A section of 5 keys with one refused has a count of 4.
    entry->controlCount = uint32_t(g_controls.size()) - first;
}

// Frame id 0 stands for the root, which must exist by then.
CFrame* FrameOrRoot(FrameId frame) {
    CFrame* f = frame ? FrameFromId(frame) : FrRootOrNull();
    ASSERT(f != nullptr);
    return f;
}

// Null when the frame does not exist or is not bound (negative index). The upper bound check also
// covers a frame still bound after FrameFormsReset has emptied the list.
const ControlEntry* BoundControl(FrameId frame) {
    CFrame* f = FrameFromIdOrNull(frame);
    if (!f || f->form.controlIndex < 0 || uint32_t(f->form.controlIndex) >= g_controls.size()) return nullptr;
    return &g_controls[size_t(f->form.controlIndex)];
}

// The size and position queries use the result without a null check: a form is in the table before
// any of its controls can be bound, and both tables are emptied together.
const FormEntry* FormOf(const ControlEntry* c) { return FindForm(c->formHash); }

// The parent size the control is placed in (the screen for S).
FrameSize EffectiveParent(const ControlEntry* c, FrameSize parent) {
    if (!(c->anchors & FRAME_FORM_SCREEN)) return parent;
    // Rounded to whole units, so that offsets from the right, the bottom or the centre start from
    // a whole number.
    const FrameSize s = FrameGetScreenSize();
    return {std::round(s.width), std::round(s.height)};
}

// Rounds down to keep centred positions whole: 5 gives 2 and -3 gives -2.
float Half(float v) { return std::floor(v / 2); }

}  // namespace

void FrameLoadFormsFromProfile(HProfile profile, const char16_t* source) {
    (void)source;
    // The new forms can be found only after Merge, so none of them can be applied while the file
    // is still being read.
    LoadedForms loaded;
    Handle sections = ProfileSectionEnumOpen(profile);
    while (const char16_t* form = ProfileSectionEnumNext(sections)) LoadSection(profile, form, &loaded);
    HandleClose(sections);
    loaded.Merge();
}

bool FrameLoadForms(const char16_t* fileName) {
    ASSERT(fileName != nullptr);
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, fileName)) {
        HandleClose(profile);
        // A file given by an archive id is logged as a hexadecimal number instead of by its name.
        const uint32_t id = FileIdFromName(fileName);
        if (id) {
            char16_t name[16];
            StrPrintf(name, 16, u"%#08x", id);
            LogMsg(LOG_LEVEL_ERROR, u"Frame: Failed to load form file %s", name);
        } else {
            LogMsg(LOG_LEVEL_ERROR, u"Frame: Failed to load form file %s", fileName);
        }
        return false;
    }
    FrameLoadFormsFromProfile(profile, fileName);
    HandleClose(profile);
    return true;
}

// Stores in each matching child the index of its control and queues it for a new placement. Only
// children that exist at the time of the call are bound. A form with first control 10 and 3
// controls covers 10 to 12 and returns 13.
uint32_t FrameApplyForm(FrameId frame, const char16_t* formName) {
    ASSERT(formName != nullptr);
    CFrame* p = FrameOrRoot(frame);
    const uint32_t hash = StrHashI(formName);
    const FormEntry* form = FindForm(hash);
    if (!form) return 0;
    // The hash is kept rather than a pointer, as loading more forms moves the table.
    // FrameFormGetDesignSize casts it back to unsigned.
    p->form.form = int32_t(hash);
    p->form.applied = true;
    const uint32_t end = form->firstControl + form->controlCount;
    for (uint32_t i = form->firstControl; i < end; ++i) {
        const ControlEntry& c = g_controls[i];
        CFrame* child = nullptr;
        // Controls registered from code are matched by child id, those from a form file by the
        // hash of the child's name.
        if (c.anchors & FRAME_FORM_CHILD_ID) {
            const FrameId id = FrameGetChild(p->messages.id, c.key);
            child = id ? FrameFromId(id) : nullptr;
        } else {
            child = FrChildByNameHash(p, c.key);
        }
        // A control without a matching child is skipped, so a form may list more controls than the
        // frame has.
        if (!child) continue;
        child->form.controlIndex = int32_t(i);
        FrRectQueue(child, true);
    }
    return end;
}

uint32_t FrameRegisterForm(FrameId frame, const char16_t* formName, uint32_t designWidth, uint32_t designHeight,
                           uint32_t count, const FrameFormControl* controls) {
    ASSERT(formName != nullptr && count != 0 && controls != nullptr);
    ASSERT(designWidth <= UINT16_MAX && designHeight <= UINT16_MAX);
    const uint32_t hash = StrHashI(formName);
    // If the name is already known, the passed sizes and controls are ignored and the existing
    // form is applied.
    if (!FindForm(hash)) {
        // Must come before the controls are appended, because it records the current end of the
        // list as the first control.
        FormEntry* f = InsertForm(hash);
        f->designWidth = uint16_t(designWidth);
        f->designHeight = uint16_t(designHeight);
        for (uint32_t i = 0; i < count; ++i) {
            const FrameFormControl& r = controls[i];
            ASSERT(r.x >= INT16_MIN && r.x <= INT16_MAX && r.y >= INT16_MIN && r.y <= INT16_MAX);
            ASSERT(r.width <= UINT16_MAX && r.height <= UINT16_MAX && r.minWidth <= UINT16_MAX &&
                   r.minHeight <= UINT16_MAX);
            // The flag marks the key as a child id; without it FrameApplyForm would look for a
            // name hash.
            g_controls.push_back(ControlEntry{r.childId, hash, r.anchors | FRAME_FORM_CHILD_ID, int16_t(r.x),
                                              int16_t(r.y), uint16_t(r.width), uint16_t(r.height),
                                              uint16_t(r.minWidth), uint16_t(r.minHeight)});
        }
        f = const_cast<FormEntry*>(FindForm(hash));
        f->controlCount = count;
    }
    return FrameApplyForm(frame, formName);
}

FrameSize FrameFormGetDesignSize(FrameId frame) {
    CFrame* f = FrameFromIdOrNull(frame);
    if (!f || !f->form.applied) return {0, 0};
    const FormEntry* form = FindForm(uint32_t(f->form.form));
    if (!form) return {0, 0};
    return {float(form->designWidth), float(form->designHeight)};
}

// A control anchored to both opposite edges grows and shrinks with its parent, but not below 1.
// With a design width of 800 and a control width of 200, a parent 1000 wide gives 200 + 1000 - 800
// = 400.
FrameSize FrameFormGetSize(FrameId frame, FrameSize parentClient) {
    const ControlEntry* c = BoundControl(frame);
    if (!c) return {0, 0};
    const FormEntry* form = FormOf(c);
    const FrameSize P = EffectiveParent(c, parentClient);
    float w = c->width, h = c->height;
    // A width of 0 stays 0 even when stretched, so that it still reads as left to measuring.
    if (w != 0 && (c->anchors & (FRAME_FORM_LEFT | FRAME_FORM_RIGHT)) == (FRAME_FORM_LEFT | FRAME_FORM_RIGHT))
        w = std::max(1.0f, w + P.width - float(form->designWidth));
    if (h != 0 && (c->anchors & (FRAME_FORM_TOP | FRAME_FORM_BOTTOM)) == (FRAME_FORM_TOP | FRAME_FORM_BOTTOM))
        h = std::max(1.0f, h + P.height - float(form->designHeight));
    return {w, h};
}

// Works out each axis on its own from the actual size, which may differ from the size in the form.
bool FrameFormGetPosition(FrameId frame, FramePoint parentTopLeft, FrameSize parentClient, FrameSize size,
                          FramePoint* out) {
    ASSERT(out != nullptr);
    const ControlEntry* c = BoundControl(frame);
    if (!c) return false;
    const FormEntry* form = FormOf(c);
    const FrameSize P = EffectiveParent(c, parentClient);
    const float DW = form->designWidth, DH = form->designHeight;
    const float x = c->x, y = c->y, w = c->width, h = c->height;
    float px, py;
    // Left wins when both sides are set, as the size already covers the stretch. Right keeps the
    // design distance to the right edge: x 600, width 100, design 800, parent 1000 and actual
    // width 120 give 1000 + 600 + 100 - 800 - 120 = 780, so the control ends 100 before the edge,
    // as designed.
    if (c->anchors & FRAME_FORM_LEFT) px = x;
    else if (c->anchors & FRAME_FORM_RIGHT) px = P.width + x + w - DW - size.width;
    else px = Half(w) + x + Half(P.width) - Half(DW) - Half(size.width);
    // The vertical axis follows the same rules, with top in the place of left. Without either
    // anchor the control keeps its design offset from the centre: y 350, height 100, design 800,
    // parent 1000 and actual height 100 give 50 + 350 + 500 - 400 - 50 = 450.
    if (c->anchors & FRAME_FORM_TOP) py = y;
    else if (c->anchors & FRAME_FORM_BOTTOM) py = P.height + y + h - DH - size.height;
    else py = Half(h) + y + Half(P.height) - Half(DH) - Half(size.height);
    // So far the position is relative to the screen; subtracting the parent's client corner makes
    // it relative to the parent, as the caller expects.
    if (c->anchors & FRAME_FORM_SCREEN) {
        px -= parentTopLeft.x;
        py -= parentTopLeft.y;
    }
    *out = {px, py};
    return true;
}

FrameSize FrameFormGetMinSize(FrameId frame) {
    const ControlEntry* c = BoundControl(frame);
    if (!c) return {0, 0};
    return {float(c->minWidth), float(c->minHeight)};
}

uint32_t FrameFormCount() { return uint32_t(g_forms.size()); }
uint32_t FrameFormControlCount() { return uint32_t(g_controls.size()); }
// Swapping with empty vectors also releases their memory, which clear() would keep.
void     FrameFormsReset() {
    std::vector<FormEntry>().swap(g_forms);
    std::vector<ControlEntry>().swap(g_controls);
}
