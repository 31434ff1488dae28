// The auto-complete edit box: the word set, the suggestion list and the
// inline completion.
#include "Engine/Controls/CtlEditAutoComplete.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/CharClass.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Controls/CtlView.h"

namespace {

// Stacks a suggestion list on an edit box: one Auto per box holds the words, and an open list has
// an item for each of them, tied to its word by the id. The box's change notice leads to Update,
// which opens the list, enables the matching items and completes the text inline, while Up and
// Down lead to Step, which walks the enabled items. The list can be closed and rebuilt from the
// words at will, so SetWords works with or without one. Update compares the new text with `seen`,
// and Step puts `seen` back when a walk runs off an end.
struct Word {
    std::u16string text;
    // The mark of the last SetWords call that named the word; a word left with the old mark is
    // dropped at the end of that call.
    bool           generation;
    // Child id of the word's item while a list is open. A word named again keeps it, and so keeps
    // its item.
    uint32_t       id;
};

struct Auto {
    FrameId        frame = 0;
    // The box's text as Update last read it, before a completion was added to it.
    std::u16string seen;
    std::unordered_map<std::u16string, Word> words;
    uint32_t       nextId = 0;
    bool           generation = false;
};

Auto* Data(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<Auto*>(*rec->userData) : nullptr; }

// Starts from defaults that the message's receiver may overwrite, so an unanswered message still
// leaves working procedures and a height limit of 100.
CtlAutoOptions Options(FrameId box) {
    CtlAutoOptions o{CtlTextSelectableProc, CtlViewProc, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f};
    FrameSendMessage(box, CTL_AUTO_OPTIONS, reinterpret_cast<uintptr_t>(&o), 0);
    return o;
}

FrameId View(FrameId box) { return FrameGetChild(box, CTL_AUTO_CHILD_LIST); }
FrameId List(FrameId box) {
    const FrameId view = View(box);
    return view ? CtlViewGetContent(view) : 0;
}

std::u16string BoxText(FrameId box) {
    const CtlEditState* s = CtlEditGetState(box);
    return s ? std::u16string(s->text.Data(), s->text.Length()) : std::u16string();
}

// An empty typed text matches every word, which is how an empty box with CTL_AUTO_SHOW_ALL lists
// them all.
bool StartsWith(const std::u16string& word, const std::u16string& typed) {
    if (word.size() < typed.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i)
        if (CharToLowerAscii(word[i]) != CharToLowerAscii(typed[i])) return false;
    return true;
}

std::u16string ItemText(FrameId item) {
    Array<char16_t> t{64};
    CtlTextSelectableGetText(item, &t);
    return t.data;
}

// The item gets its text only after it is added, so a sorted list can give it its right place only
// then, hence the sort at the end.
void AddItem(FrameId list, const Auto* d, const Word& w) {
    const FrameId item = CtlFrameListAddItem(list, 0xE001, w.id, Options(d->frame).itemProc, 0);
    FrameSendMessage(item, CTL_TEXTSEL_SET_LITERAL, reinterpret_cast<uintptr_t>(w.text.c_str()), 0);
    CtlFrameListSortItem(list, w.id);
}

// Enables exactly the items whose text starts with the typed text.
void Filter(FrameId list, const std::u16string& typed) {
    FrameId item = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    while (item) {
        const std::u16string t = ItemText(item);
        // An item that has no text yet keeps its state; the CTL_TEXTSEL_DECODED notice settles it
        // later.
        if (!t.empty()) CtlFrameListEnableItem(list, id, StartsWith(t, typed));
        FrameId next = 0;
        uint32_t nextId = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &next, &nextId);
        item = next;
        id = nextId;
    }
}

void CreateList(Auto* d) {
    ASSERT(View(d->frame) == 0);
    const CtlAutoOptions o = Options(d->frame);
    const CtlViewContent content{0, CtlSelFrameListProc, 0};
    const FrameId view = FrameCreate(d->frame, 0x20128, CTL_AUTO_CHILD_LIST, o.listProc, reinterpret_cast<uintptr_t>(&content),
                                     nullptr);
    FrameSetLayer(view, -1);
    const FrameId list = CtlViewGetContent(view);
    for (const auto& [key, w] : d->words) {
        (void)key;
        AddItem(list, d, w);
    }
    // Set after the loop, so the whole list is sorted once here; until then the sort in AddItem
    // does nothing.
    CtlFrameListSetSortProc(list, CtlTextSelectableSortProc);
    // Items start disabled (style 0xE001); the ones matching the box's text
    // show at once.
    Filter(list, BoxText(d->frame));
}

void DestroyList(Auto* d) {
    if (const FrameId view = View(d->frame)) FrameDestroy(view);
}

// When nothing matches, the list stays open with its items disabled. It is closed here only when
// the text is empty and the style does not ask for all words.
void Update(Auto* d) {
    const FrameId box = d->frame;
    const std::u16string typed = BoxText(box);
    const bool all = FrameTestStyle(box, CTL_AUTO_SHOW_ALL) != 0;
    if ((!typed.empty() || all) && FrameHasFocus(box)) {
        if (!View(box)) CreateList(d);
        const FrameId list = List(box);
        Filter(list, typed);
        // Completes only when the text grew. With "ab" typed and the word "abcd", the box shows
        // "abcd" with "cd" selected. Deleting that part gives "ab" again, and as 2 is not above 2
        // it is not completed a second time; typing "c" over it gives 3 above 2 and completes.
        if (typed.size() > d->seen.size()) {
            FrameId first = 0;
            CtlFrameListEnumEnabledItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, nullptr);
            const std::u16string word = first ? ItemText(first) : std::u16string();
            if (first && word.size() >= typed.size()) {
                // The word's own spelling replaces the typed one, so "AB" can become "abcd".
                CtlEditSetText(box, word.c_str());
                CtlEditSetSelection(box, uint32_t(word.size()), uint32_t(typed.size()));
            }
        } else {
            CtlCmd86(list);
        }
    }
    if (typed.empty() && !all) DestroyList(d);
    // Stored last, because the comparison above needs the previous text.
    d->seen = typed;
}

// With nothing selected, Down starts at the first enabled item and Up at the last.
void Step(Auto* d, bool forward) {
    const FrameId list = List(d->frame);
    if (!list) return;
    uint32_t selected = 0;
    FrameId taken = 0;
    uint32_t id = 0;
    if (CtlFrameListGetSelection(list, &selected)) {
        CtlFrameListEnumEnabledItem(list, forward ? CTL_FRAMELIST_ENUM_NEXT : CTL_FRAMELIST_ENUM_PREV, selected, &taken,
                                    &id);
        // Running off either end puts back the text from before the walk.
        if (!taken) {
            CtlCmd86(list);
            CtlEditSetText(d->frame, d->seen.c_str());
            return;
        }
    } else {
        CtlFrameListEnumEnabledItem(list, forward ? CTL_FRAMELIST_ENUM_FIRST : CTL_FRAMELIST_ENUM_LAST, 0, &taken, &id);
        if (!taken) return;
    }
    CtlSet88(list, id);
    CtlEditSetText(d->frame, ItemText(taken).c_str());
    FrameRect r{};
    CtlFrameListGetItemRect(list, id, &r);
    // The item's rectangle from root coordinates into the list's.
    const FramePoint a = FrameMapPoint(0, {r.left, r.bottom}, list), b = FrameMapPoint(0, {r.right, r.top}, list);
    CtlViewScrollToRect(View(d->frame), {a.x, a.y, b.x, b.y});
}

// Marks the words named by this call with the flipped generation, then drops those still holding
// the old one. A null `strings` names none and so empties the set.
void SetWords(Auto* d, const CtlAutoWords* w) {
    ASSERT(w != nullptr);
    const bool next = !d->generation;
    const FrameId list = List(d->frame);
    // "ab", 0, "cd", 0 with length 4 + 2 = 6 gives n = 2 and at = 3, then n = 2 and at = 6. An
    // empty word is skipped, and a last word without its zero ends at `length`.
    for (uint32_t at = 0; w->strings && at < w->length;) {
        const char16_t* s = w->strings + at;
        uint32_t n = 0;
        while (at + n < w->length && s[n]) ++n;
        at += n + 1;
        if (n == 0) continue;
        const std::u16string text(s, n);
        auto it = d->words.find(text);
        if (it != d->words.end()) {
            it->second.generation = next;
            continue;
        }
        // Ids count up rather than being reused, since dropped words still have their items in the
        // list until the loop below.
        const Word& added = d->words.emplace(text, Word{text, next, d->nextId++}).first->second;
        if (list) AddItem(list, d, added);
    }
    for (auto it = d->words.begin(); it != d->words.end();) {
        if (it->second.generation != next) {
            if (list) CtlSet72(list, it->second.id);
            it = d->words.erase(it);
        } else {
            ++it;
        }
    }
    d->generation = next;
    // Items added above start disabled, so the filter has to run for them to show.
    if (list) Filter(list, BoxText(d->frame));
}

void Place(Auto* d, const FrameClientInfo* info) {
    const FrameId view = View(d->frame);
    if (!view) return;
    const CtlAutoOptions o = Options(d->frame);
    const float width = std::max(info->width - o.xOffset + o.extraWidth, 0.0f);
    const float height = std::min(FrameMeasure(view, {width, o.maxHeight}).height, o.maxHeight);
    // Below the box (its bottom edge is y = 0), or above it when the list
    // would leave the bottom of the screen.
    float top = o.yBelow;
    const FramePoint corner = FrameMapPoint(d->frame, {o.xOffset, top - height}, 0);
    // With a box 20 high, a list 100 high and both offsets 0, the list spans -100 to 0 below the
    // box; above it, top becomes 120 and the list spans 20 to 120.
    if (corner.y < 0) top = info->height + o.yAbove + height;
    FrameSetRect(view, {o.xOffset, top - height}, {width, height});
}

}  // namespace

uint32_t CtlEditAutoCompleteProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    Auto* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlEditProc;
        break;
    case FRAME_MSG_CREATE:
        ASSERT(rec->userData && *rec->userData == 0);
        d = new Auto;
        d->frame = frame;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        break;
    case FRAME_MSG_DESTROY:
        delete d;
        if (rec->userData) *rec->userData = 0;
        break;
    case FRAME_MSG_KEY_DOWN: {
        const auto* k = reinterpret_cast<const FrameKeyRecord*>(w);
        if (d && (k->code == CTL_EDIT_KEY_DOWN || k->code == CTL_EDIT_KEY_UP)) {
            Step(d, k->code == CTL_EDIT_KEY_DOWN);
            // Up and Down stop here even with no list open, so the edit box does not act on them.
            return 0;
        }
        break;
    }
    case FRAME_MSG_FOCUS:
        if (!d) break;
        if (w == 0) DestroyList(d);
        else if ((rec->style & CTL_AUTO_SHOW_ALL) && !View(frame)) CreateList(d);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Item notices arrive wrapped: the outer record names the view as the child, and its
        // wparam points to the item's own record.
        if (!d || n->childId != CTL_AUTO_CHILD_LIST || n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) break;
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (item->code == CTL_TEXTSEL_ACTIVATE) {
            // Copied before DestroyList, which takes the item and its text away.
            const std::u16string t = ItemText(item->frame);
            CtlEditSetText(frame, t.c_str());
            CtlEditSetSelection(frame, uint32_t(t.size()), 0);
            DestroyList(d);
        } else if (item->code == CTL_TEXTSEL_DECODED && item->wparam == 0) {
            // The text came after the item was added, so its place and its match are worked out
            // now.
            const FrameId list = List(frame);
            CtlFrameListSortItem(list, item->childId);
            CtlFrameListEnableItem(list, item->childId, StartsWith(ItemText(item->frame), BoxText(frame)));
        }
        break;
    }
    case FRAME_MSG_NOTIFY_LEAVING: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (d && n->frame == frame && n->code == CTL_EDIT_CHANGED) Update(d);
        break;
    }
    case FRAME_MSG_CLIENT_RECT:
        if (d) Place(d, reinterpret_cast<const FrameClientInfo*>(w));
        break;
    case CTL_AUTO_SET_WORDS:
        if (d) SetWords(d, reinterpret_cast<const CtlAutoWords*>(w));
        break;
    default: break;
    }
    // Handling the message may have destroyed the box; then it goes no further.
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, w, l);
}

void CtlAutoCompleteSetWords(FrameId box, const char16_t* strings, uint32_t length) {
    const CtlAutoWords w{strings, 0, length};
    FrameSendMessage(box, CTL_AUTO_SET_WORDS, reinterpret_cast<uintptr_t>(&w), 0);
}

FrameId CtlAutoCompleteGetList(FrameId box) { return List(box); }
