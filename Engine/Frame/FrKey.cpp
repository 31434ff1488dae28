// Keyboard focus, key routing and key bindings: the focus frame, the modal
// frames that confine keyboard input, per-key bindings through which frames
// claim keys regardless of focus, the character capture list, the key
// translation table, and the bookkeeping that sends every key release to
// the frame that got the press.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrInternal.h"

using namespace IFrame;

namespace IFrame {

// A binding is referenced from two lists at once: the global one (bindings by code, or capture)
// and its frame's keyboard.bindings. RemoveBinding takes it out of both before deleting it, so
// neither keeps a dangling pointer.
struct CKeyBinding {
    uint32_t code;   // 0xFFFFFFFF for a character capture entry
    uint32_t flags;
    CFrame*  frame;
};

// Remembers who got a press and under which code, so the release goes to the same frame with the
// same code even if focus, bindings or the key table change while the key is held. It sits both in
// the global pressed map and in its frame's keyboard.pressed.
struct CKeyDelivery {
    uint32_t physical;  // the pressed key
    uint32_t sent;      // the code message 30 carried
    uint32_t flags;
    CFrame*  frame;
};

}  // namespace IFrame

namespace {

constexpr uint32_t kCaptureCode = 0xFFFFFFFFu;
constexpr uint32_t kEscape = 9;

struct CodeHash {
    size_t operator()(uint32_t code) const { return HashBytes(&code, 4); }
};

struct KeyState {
    std::unordered_map<uint32_t, std::vector<CKeyBinding*>, CodeHash>  bindings;
    std::vector<CKeyBinding*>                                          capture;
    // An entry means the key is down. Its list may be empty, when no frame took the press or when
    // its receiver has already been sent the release.
    std::unordered_map<uint32_t, std::vector<CKeyDelivery*>, CodeHash> pressed;  // by physical code
    FrameId               focus = 0;
    // Parallel stacks: savedFocus[i] is the focus at the time modal[i] was created, so entries
    // must be pushed and erased together.
    std::vector<FrameId>  modal, savedFocus;
    uint32_t              table[FRAME_KEY_COUNT];
    uint32_t              inputMode = 0;
    KeyState() {
        for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k;
    }
};
KeyState g_k;

template <class T>
void Erase(std::vector<T*>& v, T* e) {
    auto it = std::find(v.begin(), v.end(), e);
    ASSERT(it != v.end());
    v.erase(it);
}

// A null frame is not eligible, which lets callers pass "no target yet". When a modal frame
// exists, a frame without focus must be the top modal frame or lie below it.
bool Eligible(const CFrame* f) {
    if (!f || !FrameIsValid(f->messages.id)) return false;
    if (!FrIsInteractiveInTree(f) || !FrIsShownInTree(f)) return false;
    if (f->messages.id == g_k.focus || g_k.modal.empty()) return true;
    const FrameId top = g_k.modal.back();
    return f->messages.id == top || FrameIsAncestorOf(top, f->messages.id);
}

int64_t DrawPosition(const CFrame* f) {
    // A frame without a draw index ranks as -1, below index 0. The signed 64-bit result holds both
    // that and the full unsigned range.
    const uint32_t p = FrCacheDrawOrderIndex(f);
    return p == ~0u ? -1 : int64_t(p);
}

// Whether the candidate beats the current target for physical code K.
bool Wins(const CFrame* cand, uint32_t candFlags, const CFrame* cur, uint32_t curFlags, uint32_t K) {
    if (!Eligible(cand)) return false;
    // A null or ineligible current target loses to an eligible candidate, so a search can start
    // from nothing.
    if (!Eligible(cur)) return true;
    // A bit is set in X only where the two flag sets differ, so each flag rule below is skipped
    // when both sides agree on it.
    const uint32_t X = curFlags ^ candFlags;
    // FrameBindKey puts the stored flag on its bindings, while the plain focus target is compared
    // with flags 0. For physical codes 32 to 43 an eligible binding therefore beats the focus
    // frame; for other codes the focus frame keeps the key unless the binding has priority.
    if (K >= 32 && K <= 43 && (X & FRAME_BIND_STORED)) return (candFlags & FRAME_BIND_STORED) != 0;
    if (X & FRAME_BIND_PRIORITY) return (candFlags & FRAME_BIND_PRIORITY) != 0;
    if (cur->messages.id == g_k.focus) return false;
    if (cand->messages.id == g_k.focus) return true;
    if (X & FRAME_BIND_ANY_MODIFIERS) return !(candFlags & FRAME_BIND_ANY_MODIFIERS);
    // The comparison is strict, so on equal positions the current target stays.
    return DrawPosition(cand) > DrawPosition(cur);
}

bool ModifiersMatch(const CKeyBinding* b, uint32_t m) {
    if (b->flags & FRAME_BIND_ANY_MODIFIERS) return true;
    // The held modifiers must match exactly: a binding with no modifier flags fails while any
    // modifier is down. Codes 0, 1 and 2 count their own modifier bit as required, so code 0 with
    // the Ctrl flag needs 1 | 2 = 3.
    uint32_t need = 0;
    if ((b->flags & FRAME_BIND_ALT) || b->code == 0) need |= 1;
    if ((b->flags & FRAME_BIND_CTRL) || b->code == 1) need |= 2;
    if ((b->flags & FRAME_BIND_SHIFT) || b->code == 2) need |= 4;
    return m == need;
}

// Returns the best eligible binding for the code, or null. K is the physical key even when code is
// the translated one, because the ranking in Wins depends on the key actually pressed.
const CKeyBinding* Lookup(uint32_t code, uint32_t mods, uint32_t K) {
    auto it = g_k.bindings.find(code);
    if (it == g_k.bindings.end()) return nullptr;
    const CKeyBinding* best = nullptr;
    for (const CKeyBinding* b : it->second) {
        if (!ModifiersMatch(b, mods)) continue;
        if (Wins(b->frame, b->flags, best ? best->frame : nullptr, best ? best->flags : 0, K)) best = b;
    }
    return best;
}

// Deletes the binding and changes the frame's list, so a caller walking that list must stop or
// work from a copy.
void RemoveBinding(CKeyBinding* b) {
    if (b->code == kCaptureCode) {
        Erase(g_k.capture, b);
    } else {
        auto it = g_k.bindings.find(b->code);
        ASSERT(it != g_k.bindings.end());
        Erase(it->second, b);
        if (it->second.empty()) g_k.bindings.erase(it);
    }
    Erase(b->frame->keyboard.bindings, b);
    delete b;
}

// Releases the frame's deliveries (message 32 with the stored code and zero
// words), stopping when the frame dies.
void ReleaseDeliveries(CFrame* f) {
    // The id is copied first because a handler may destroy the frame; the loop tests it before
    // touching f again.
    const FrameId id = f->messages.id;
    while (FrameIsValid(id) && !f->keyboard.pressed.empty()) {
        CKeyDelivery* d = f->keyboard.pressed.front();
        ASSERT(d->frame == f);
        f->keyboard.pressed.erase(f->keyboard.pressed.begin());
        auto it = g_k.pressed.find(d->physical);
        ASSERT(it != g_k.pressed.end());
        // The map entry stays even if its list is now empty: the key is still physically down, and
        // a new press is not accepted until OnKeyUp removes the entry.
        Erase(it->second, d);
        // The code is copied out and the delivery deleted before dispatch, so a handler that
        // re-enters this module finds consistent lists.
        FrameKeyRecord rec{d->sent, 0, 0};
        delete d;
        FrDispatch(f, FRAME_MSG_KEY_UP, reinterpret_cast<uintptr_t>(&rec), 0);
    }
}

CFrame* FocusFrame() { return g_k.focus ? FrameFromIdOrNull(g_k.focus) : nullptr; }

void OnKeyDown(uint32_t code, uint32_t repeat, uint32_t mods) {
    // The mouse code gets the first chance at this key. If it takes the key, no press is recorded
    // and the later release is ignored.
    if (code == kEscape && FrMouseOnEscape()) return;
    bool made = false;
    if (!repeat) {
        if (g_k.pressed.count(code)) return;  // already down
        // Marks the key as down before any target is known. OnChar relies on this to tell a press
        // that went elsewhere from text that came with no press.
        g_k.pressed[code];
        made = true;
    }
    CFrame* target = FocusFrame();
    uint32_t sent = code, flags = 0;
    bool viaBinding = false;
    // The best binding must still beat the focus frame, which competes with flags 0.
    if (const CKeyBinding* b = Lookup(code, mods, code); b && Wins(b->frame, b->flags, target, flags, code)) {
        target = b->frame;
        flags = b->flags;
        viaBinding = true;
    }
    // Codes beyond the table translate to themselves.
    const uint32_t logical = code < FRAME_KEY_COUNT ? g_k.table[code] : code;
    if (logical != code) {
        // The translated code has to beat the winner so far, and only then is it the code sent.
        // With table[40] = 50 and an eligible binding on 50 only, pressing 40 sends 50 and records
        // physical 40, sent 50. With no such binding, the focus frame gets 40.
        if (const CKeyBinding* b = Lookup(logical, mods, code); b && Wins(b->frame, b->flags, target, flags, code)) {
            target = b->frame;
            flags = b->flags;
            sent = logical;
            viaBinding = true;
        }
    }
    // A focus frame that cannot take keyboard input now (hidden, or
    // outside the top modal frame) gets no key either.
    if (!target || !Eligible(target)) return;
    // A binding receives repeats only if it asked for them; the focus frame receives them without
    // asking.
    if (repeat && !(viaBinding ? (flags & FRAME_BIND_REPEAT) : target->messages.id == g_k.focus)) return;
    // Only a first press is recorded, and before the dispatch, so a handler that hides or destroys
    // the target still gets the release sent through ReleaseDeliveries.
    if (made) {
        auto* d = new CKeyDelivery{code, sent, flags, target};
        g_k.pressed[code].push_back(d);
        target->keyboard.pressed.push_back(d);
    }
    FrameKeyRecord rec{sent, repeat, mods};
    FrDispatch(target, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&rec), 0);
}

void OnKeyUp(uint32_t code, uint32_t second, uint32_t mods) {
    auto it = g_k.pressed.find(code);
    if (it == g_k.pressed.end()) return;
    for (;;) {
        // Looked up again on each round because the handler called below may change the map and
        // invalidate the iterator.
        it = g_k.pressed.find(code);
        if (it == g_k.pressed.end() || it->second.empty()) break;
        CKeyDelivery* d = it->second.front();
        it->second.erase(it->second.begin());
        CFrame* f = d->frame;
        Erase(f->keyboard.pressed, d);
        // Carries the code sent with the press, not the physical one: a delivery of physical 40
        // and sent 50 is released as 50.
        FrameKeyRecord rec{d->sent, second, mods};
        delete d;
        FrDispatch(f, FRAME_MSG_KEY_UP, reinterpret_cast<uintptr_t>(&rec), 0);
    }
    // The entry goes only after the handlers have run, so until then the key still counts as down.
    it = g_k.pressed.find(code);
    if (it != g_k.pressed.end() && it->second.empty()) g_k.pressed.erase(it);
}

struct CharEvent {
    uint32_t unit;  // the character in the low half
    uint32_t repeat, modifiers;
};

// Capture entries compete among themselves first, and the focus frame is considered only if none
// of them is eligible.
void OnChar(const CharEvent& e) {
    const CKeyBinding* best = nullptr;
    for (const CKeyBinding* c : g_k.capture) {
        ASSERT(c->code == kCaptureCode);
        if (Wins(c->frame, c->flags, best ? best->frame : nullptr, best ? best->flags : 0, kCaptureCode)) best = c;
    }
    if (best) {
        // The capturing frame still swallows the repeat here; it does not fall through to the
        // focus frame.
        if (e.repeat && !(best->flags & FRAME_BIND_REPEAT)) return;
        FrDispatch(best->frame, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(&e), 0);
        return;
    }
    // A character whose key press went to a binding elsewhere is not typed.
    // Text that comes with no key down at all (an input method's commit, a
    // composed or remapped key the keyboard layer has no code for) had no
    // press to lose, and goes to the focus frame.
    CFrame* f = FocusFrame();
    // While some key is down, the focus frame must hold a delivery of its own. If the only held
    // key went to another frame's binding, its character is dropped.
    if (f && Eligible(f) && (!f->keyboard.pressed.empty() || g_k.pressed.empty()))
        FrDispatch(f, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(&e), 0);
}

// The data pointers in these records point into the event payload, so they hold only as long as
// that buffer does.
struct ImeBlock {       // messages 22 and 24
    uint32_t    header[8];
    const void* data;
};
struct ImeData {        // message 27
    uint32_t    header[4];
    const void* data;
};
struct ImeText {        // message 29
    uint32_t        header[5];
    const char16_t* text;
    uint32_t        length;
    const void*     data;
    uint32_t        dataFlag;
};
struct ImeModeRecord {  // message 25
    uint32_t second, third;
};

bool Sized(uint32_t type, uint32_t size, uint32_t need) {
    if (size >= need) return true;
    LogMsg(LOG_LEVEL_ERROR, u"Frame: input event %u of %u bytes (at least %u expected) ignored", type, size, need);
    return false;
}

// With no eligible focus frame the message is dropped silently.
void ToFocus(uint32_t msg, const void* record) {
    CFrame* f = FocusFrame();
    if (f && Eligible(f)) FrDispatch(f, msg, reinterpret_cast<uintptr_t>(record), 0);
}

}  // namespace

namespace IFrame {

void FrKeyOnCreate(CFrame* f) {
    if (!(f->style & FRAME_STYLE_MODAL)) return;
    g_k.modal.push_back(f->messages.id);
    // The focus is saved before it is cleared, so FrKeyTearDown can give it back when this modal
    // frame goes.
    g_k.savedFocus.push_back(g_k.focus);
    FrameSetFocus(0);
}

void FrKeyOnState(CFrame* f, uint32_t state, uint32_t changed) {
    // Flipping the changed bits gives the state before the change: state 5 with changed 1 was 4.
    const uint32_t old = state ^ changed;
    // Compares whether the masked part is zero, not the bits themselves, so only a switch between
    // interactive and not interactive counts.
    if (((old & FRAME_STATE_NOT_INTERACTIVE) == 0) != ((state & FRAME_STATE_NOT_INTERACTIVE) == 0)) {
        CFrame* focus = FocusFrame();
        if (focus && !FrIsInteractiveInTree(focus)) FrameSetFocus(0);
    }
    // The frame is checked again because clearing the focus above runs handlers that may have
    // destroyed it.
    if ((changed & FRAME_STATE_HIDDEN) && (state & FRAME_STATE_HIDDEN) && FrameIsValid(f->messages.id))
        ReleaseDeliveries(f);
}

void FrKeyTearDown(CFrame* f) {
    const FrameId id = f->messages.id;
    if (f->style & FRAME_STYLE_MODAL) {
        // Searches from the top, since modal frames need not be destroyed in the reverse order of
        // their creation.
        size_t i = g_k.modal.size();
        while (i > 0 && g_k.modal[i - 1] != id) --i;
        ASSERT(i > 0);  // a modal frame is on the stack until it is destroyed
        // Read before the erase, which would shift or drop the slot.
        const FrameId saved = g_k.savedFocus[i - 1];
        g_k.modal.erase(g_k.modal.begin() + long(i - 1));
        g_k.savedFocus.erase(g_k.savedFocus.begin() + long(i - 1));
        // If the saved frame has died, the focus is left as it is.
        if (saved == 0 || FrameIsValid(saved)) FrameSetFocus(saved);
    }
    if (g_k.focus == id) FrameSetFocus(0);
    if (g_k.focus == id) {  // a handler set it back meanwhile
        f->state &= ~FRAME_STATE_FOCUSED;
        g_k.focus = 0;
    }
    // Forgets this frame in the remaining saved entries, so a modal frame closing later clears the
    // focus instead of looking for a dead frame.
    for (FrameId& s : g_k.savedFocus)
        if (s == id) s = 0;
    while (!f->keyboard.bindings.empty()) RemoveBinding(f->keyboard.bindings.back());
    // Sends the outstanding releases while the frame can still be dispatched to. FrKeyCheckFreed
    // then asserts that both lists are empty.
    ReleaseDeliveries(f);
}

void FrKeyCheckFreed(CFrame* f) {
    ASSERT(g_k.focus != f->messages.id);
    ASSERT(f->keyboard.pressed.empty() && f->keyboard.bindings.empty());
}

void FrKeyPress(uint32_t code, uint32_t repeat, uint32_t modifiers) { OnKeyDown(code, repeat, modifiers); }
void FrKeyRelease(uint32_t code, uint32_t second, uint32_t modifiers) { OnKeyUp(code, second, modifiers); }
uint32_t FrKeyGetInputMode() { return g_k.inputMode; }

void FrKeyEvent(uint32_t type, uint32_t size, const void* payload) {
    const auto* bytes = static_cast<const uint8_t*>(payload);
    uint32_t w[9] = {};
    // Copies at most nine words and leaves the rest zero, so a short event cannot be read past its
    // end. Each case still checks its own minimum size before using the words.
    if (payload) std::memcpy(w, payload, std::min<uint32_t>(size, sizeof w));
    switch (type) {
    case FRAME_EVT_KEY_DOWN:
        if (Sized(type, size, 12)) OnKeyDown(w[0], w[1], w[2]);
        return;
    case FRAME_EVT_KEY_UP:
        if (Sized(type, size, 12)) OnKeyUp(w[0], w[1], w[2]);
        return;
    case FRAME_EVT_CHAR:
        if (Sized(type, size, 12)) OnChar({w[0], w[1], w[2]});
        return;
    case FRAME_EVT_IME_CHAR:
        if (Sized(type, size, 12)) {
            const CharEvent e{w[0], w[1], w[2]};
            ToFocus(FRAME_MSG_CHAR, &e);
        }
        return;
    case FRAME_EVT_IME_RECORD_A:
    case FRAME_EVT_IME_RECORD_B:
        if (Sized(type, size, 32)) {
            ImeBlock r;
            std::memcpy(r.header, payload, 32);
            // The variable part starts right after the 32-byte header; with an event of exactly 32
            // bytes this points at its end.
            r.data = bytes + 32;
            ToFocus(type == FRAME_EVT_IME_RECORD_A ? FRAME_MSG_IME_CANDIDATES_UPDATE : FRAME_MSG_IME_CANDIDATES_OPEN, &r);
        }
        return;
    case FRAME_EVT_IME_NOTICE_A: ToFocus(FRAME_MSG_IME_CANDIDATES_CLOSE, nullptr); return;
    case FRAME_EVT_INPUT_MODE:
        if (Sized(type, size, 12)) {
            // Stored even when no frame has focus, so FrKeyGetInputMode stays current.
            g_k.inputMode = w[2];
            const ImeModeRecord r{w[1], w[2]};
            ToFocus(FRAME_MSG_IME_MODE, &r);
        }
        return;
    case FRAME_EVT_IME_NOTICE_B: ToFocus(FRAME_MSG_IME_READING_CLOSE, nullptr); return;
    case FRAME_EVT_IME_RECORD_C:
        if (Sized(type, size, 16)) {
            // A zero second word is delivered as the close message, without a record.
            if (w[1] == 0) {
                ToFocus(FRAME_MSG_IME_READING_CLOSE, nullptr);
                return;
            }
            ImeData r;
            std::memcpy(r.header, payload, 16);
            r.data = bytes + 16;
            ToFocus(FRAME_MSG_IME_READING, &r);
        }
        return;
    case FRAME_EVT_IME_RECORD_D:
        if (Sized(type, size, 12)) ToFocus(FRAME_MSG_IME_SELECTION, payload);
        return;
    case FRAME_EVT_IME_RECORD_E:
        if (Sized(type, size, 36)) {
            // The text and the data after it must lie inside the event.
            if (uint64_t(36) + w[6] > size) {
                LogMsg(LOG_LEVEL_ERROR, u"Frame: input-method text of %u bytes outside its %u-byte event ignored", w[6], size);
                return;
            }
            ImeText r;
            std::memcpy(r.header, payload, 20);
            r.text = reinterpret_cast<const char16_t*>(bytes + 36);
            // Word 6 counts bytes and the length counts 16-bit units. With 10 bytes of text and a
            // nonzero word 5, the text is 5 units at offset 36 and the data starts at offset 46.
            r.length = w[6] / 2;
            r.data = w[5] ? bytes + 36 + w[6] : nullptr;
            r.dataFlag = w[5];
            ToFocus(FRAME_MSG_IME_COMPOSITION, &r);
        }
        return;
    default: return;
    }
}

// Frees everything through the global containers, which hold each record once. No release or focus
// messages are sent, and the frames' own lists are not touched, so they must not be used
// afterwards.
void FrKeyReset() {
    for (auto& [code, list] : g_k.pressed)
        for (CKeyDelivery* d : list) delete d;
    for (auto& [code, list] : g_k.bindings)
        for (CKeyBinding* b : list) delete b;
    for (CKeyBinding* b : g_k.capture) delete b;
    g_k.pressed.clear();
    g_k.bindings.clear();
    g_k.capture.clear();
    g_k.focus = 0;
    g_k.modal.clear();
    g_k.savedFocus.clear();
    g_k.inputMode = 0;
}

}  // namespace IFrame

void FrameSetFocus(FrameId frame) {
    if (frame == g_k.focus) return;
    // Tested before anything changes, so a refused request leaves the old focus in place.
    if (frame && !FrIsInteractiveInTree(FrameFromId(frame))) return;
    const FrameId old = g_k.focus;
    // Cleared before the old frame is told, so its handlers see no focus and may set a new one.
    g_k.focus = 0;
    if (CFrame* o = FrameFromIdOrNull(old)) {
        FrStateChange(o, 0, FRAME_STATE_FOCUSED, 0);
        if (FrameIsValid(old)) FrDispatch(o, FRAME_MSG_FOCUS, 0, 0);
    }
    if (!frame) return;
    // If a handler has given the focus to some frame meanwhile, that choice stands; the requested
    // frame may also have been destroyed.
    if (g_k.focus != 0 || !FrameIsValid(frame)) return;
    g_k.focus = frame;
    CFrame* f = FrameFromId(frame);
    FrStateChange(f, FRAME_STATE_FOCUSED, 0, 0);
    if (FrameIsValid(frame)) FrDispatch(f, FRAME_MSG_FOCUS, 1, 0);
}

FrameId FrameGetFocus() { return g_k.focus; }

// Keeps one rule per frame and code: either a single any-modifiers binding or several exact ones
// with different flags. The code must not be 0xFFFFFFFF, which RemoveBinding takes for a capture
// entry.
void FrameBindKey(FrameId frame, uint32_t code, uint32_t flags) {
    CFrame* f = FrameFromId(frame);
    std::vector<CKeyBinding*>& rec = g_k.bindings[code];
    for (size_t i = 0; i < rec.size();) {
        CKeyBinding* b = rec[i];
        if (b->frame != f) {
            ++i;
            continue;
        }
        // The same binding, or one that already accepts any modifiers, makes the request a no-op,
        // even if its other flags differ.
        if (b->flags == (flags | FRAME_BIND_STORED) || (b->flags & FRAME_BIND_ANY_MODIFIERS)) return;
        // A new any-modifiers binding replaces the frame's exact ones. The index is not advanced
        // after an erase because the next element has moved into this slot.
        if (flags & FRAME_BIND_ANY_MODIFIERS) {
            rec.erase(rec.begin() + long(i));
            Erase(f->keyboard.bindings, b);
            delete b;
            continue;
        }
        ++i;
    }
    auto* b = new CKeyBinding{code, flags | FRAME_BIND_STORED, f};
    rec.push_back(b);
    f->keyboard.bindings.push_back(b);
}

void FrameUnbindKey(FrameId frame, uint32_t code, uint32_t flags) {
    CFrame* f = FrameFromId(frame);
    // Collected first because RemoveBinding erases from the list being walked.
    std::vector<CKeyBinding*> doomed;
    for (CKeyBinding* b : f->keyboard.bindings)
        if (b->code == code && (b->flags & ~FRAME_BIND_STORED) == flags) doomed.push_back(b);
    for (CKeyBinding* b : doomed) RemoveBinding(b);
}

// Also ends a character capture, since capture entries share the frame's list.
void FrameUnbindAllKeys(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    while (!f->keyboard.bindings.empty()) RemoveBinding(f->keyboard.bindings.back());
}

void FrameCaptureKeys(FrameId frame, uint32_t flags) {
    // Drops an earlier capture first, so a frame has at most one entry and a second call simply
    // changes its flags.
    FrameReleaseKeys(frame);
    CFrame* f = FrameFromId(frame);
    auto* b = new CKeyBinding{kCaptureCode, flags, f};
    g_k.capture.push_back(b);
    f->keyboard.bindings.push_back(b);
}

void FrameReleaseKeys(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    for (CKeyBinding* b : f->keyboard.bindings) {
        if (b->code == kCaptureCode) {
            RemoveBinding(b);
            // Must return here: the removal has invalidated the loop's iterator.
            return;
        }
    }
}

void FrameSetKeyTable(uint32_t count, const uint32_t* table) {
    ASSERT(count == FRAME_KEY_COUNT && table);
    // Keys held during the change are still released with their old code, which is kept in the
    // delivery.
    std::memcpy(g_k.table, table, sizeof g_k.table);
    FrameDeliverBroadcast(FRAME_MSG_KEY_TABLE, 0, 0);
}

void FrameGetKeyTable(uint32_t count, uint32_t* table) {
    ASSERT(count == FRAME_KEY_COUNT && table);
    std::memcpy(table, g_k.table, sizeof g_k.table);
}

// Walks the slots that translate to a code, one per call, with the iterator starting at 0. If only
// slots 3 and 7 hold the code, successive calls give 3, then 7, then return 0 and leave slot
// unchanged.
uint32_t FrameFindKeyTableEntry(uint32_t code, uint32_t* iterator, uint32_t* slot) {
    for (uint32_t k = *iterator; k < FRAME_KEY_COUNT; ++k) {
        if (g_k.table[k] != code) continue;
        *slot = k;
        *iterator = k + 1;
        return 1;
    }
    if (*iterator < FRAME_KEY_COUNT) *iterator = FRAME_KEY_COUNT;
    return 0;
}
