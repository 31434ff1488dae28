// Avoiding overlays: names, party tags and speech bubbles keep out of each
// other's way. Every live one is in a registry (construction order); once a
// frame the avoidance pass places each, sorts the shown ones by the
// vertical centre of their rectangles into the list not used by the
// previous pass, and lifts every overlay above the lower ones it would
// cover. UI thread only.
#pragma once
#include <cstdint>

#include "Ui/Game/Overlay/AtBase.h"

class AtAvoid;
// Links of the registry and of a sorted list (null ends).
struct AtAvoidLink {
    AtAvoid* prev = nullptr;
    AtAvoid* next = nullptr;
    void*    list = nullptr;  // the list holding it, null when unlinked
};

class AtAvoid : public AtBase {
public:
    // Appends the object to the registry and counts it.
    AtAvoid();
    // Asserts the live count, uncounts the object and unlinks it from the
    // sorted list and the registry.
    ~AtAvoid() override;

    AtAvoidLink registryLink;
    AtAvoidLink sortLink;
};

// Registry and the two sorted lists; set up once per process. Asserts that
// no avoiding overlay is alive.
void     AtAvoidInit();
// Deletes registered overlay objects, the first each time, until none is left.
void     AtAvoidDestroyAll();
// The avoidance pass.
void     AtAvoidUpdate();
uint32_t AtAvoidLiveCount();
// The registry in construction order, and the sorted list of the last pass
// from its lowest entry (for the pass's checks).
AtAvoid* AtAvoidFirst();
AtAvoid* AtAvoidNext(const AtAvoid* overlay);
AtAvoid* AtAvoidSortedFirst();
AtAvoid* AtAvoidSortedNext(const AtAvoid* overlay);
