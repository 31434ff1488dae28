// The text-services client of the input-method front end: it makes the game
// a text-services application with a thread manager and two document
// managers (the real one with the text store, and an empty one), takes over
// the candidate-list and reading elements of the active text service so the
// game draws them, follows the open state through two compartments, and
// hands everything to the front end as posted records 0x8004 to 0x800A.
#pragma once
#include <cstdint>

#include "Base/Os/OsInput.h"
#include "Engine/Ime/ImeTsfTypes.h"

class CoTextStoreACP;

uint32_t CtfStartup();  // 1 when the framework is available
void     CtfShutdown();
void     CtfAttachDocument(uint32_t window);
void     CtfFocusDocument(uint32_t real);  // 1 the real document, 0 the empty one
// Posts the open state for the current language (while the document has
// the focus).
void     CtfPostOpenState();
void     CtfAbortCandidates();
void     CtfSelectCandidate(uint32_t candidate);
void     CtfEndComposition();
void     CtfSetOwnUi(uint32_t flag);
void     CtfSetText(const char16_t* text, uint32_t count);
void     CtfSetSelection(uint32_t activeEnd, uint32_t start, uint32_t end);
void     CtfSetCompositionRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The pump through the framework; a key the keystroke manager takes is
// reported eaten.
uint32_t CtfPeekMessage(OsInputMsg* msg);
uint32_t CtfGetMessage(OsInputMsg* msg, uint32_t* eaten);

// For checks: the store, the candidate-page options word and the sinks'
// state.
CoTextStoreACP* CtfTextStore();
uint32_t        CtfPageOptions();
uint32_t        CtfOpenCandidateLists();

// The compartment watcher: entries {compartment id, compartment, advise
// cookie}; a change of a watched compartment calls the callback.
class CtfCompartment final : public ITfCompartmentEventSink {
public:
    typedef void (*Callback)(void* user, const ImeGuid& id);
    CtfCompartment(Callback callback, void* user) : onChange(callback), user(user) {}
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override;
    uint32_t   AddRef() override { return ++refCount; }
    uint32_t   Release() override;
    ImeHresult OnChange(const ImeGuid& id) override;

    // Watches the compartment of the thread manager's compartments.
    bool Watch(ITfCompartmentMgr* compartments, const ImeGuid& id);
    void UnwatchAll();

    struct Entry {
        ImeGuid         id;
        ITfCompartment* compartment;
        uint32_t        cookie;  // 0xFFFFFFFF when not advised
    };
    uint32_t refCount = 1;
    Callback onChange;
    void*    user;
    Entry*   entries = nullptr;
    uint32_t count = 0, capacity = 0;

private:
    ~CtfCompartment();
};
