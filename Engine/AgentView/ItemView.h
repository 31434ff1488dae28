// Item views: an item lying on the ground as an agent of the world. The
// item client creates, re-owns, refreshes and destroys them through the
// operations below. Items that come out of a source (a dying character, an
// opened chest) wait until the source's moment and then drop with a short
// effect; items a character picks up stay until the character's pick-up
// moment. Items reserved for another player get a grey label and are left
// out of the player's own item queries.
#pragma once
#include <cstdint>

#include "Engine/AgentView/AgentView.h"

// Bits of the base flags word an item view uses (and 0x800, the label
// suppressed).
enum : uint32_t {
    IVF_SHOWN = 0x8000,
    IVF_PICK_UP_PENDING = 0x10000,
};

enum : uint32_t {
    IV_EVENT_DROPPED = 20,                 // the drop effect's sequence ended
    IV_MSG_PICKED_UP = 0x100000F3,         // wparam: {item id, picker agent}
    IV_QUERY_FREE_FOR_FOCUS = 0x1000000,   // only items free for the focus agent
    IV_FILE_GLOW = 23098,
    IV_FILE_DROP_EFFECT = 84584,
    IV_SEQ_LYING = 0x303E5306,
    IV_POINT_DROP = 0x8EBF,
    IV_TEXT_RESERVED_FOR = 2502,
};

// An item's pick cylinder is this much wider than its radius, so that small
// items on the ground are easy to point at.
constexpr float IV_PICK_RADIUS_SCALE = 1.5f;

class ItemView : public AgentView {
public:
    ItemView(uint32_t agentId, uint32_t item);

    void     GetMarker(uint32_t selected, AvMarkerInfo* out) override;
    void     GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) override;
    void     Update(float elapsed) override;
    void     Refresh() override;
    int      Intersect(const Vec3& origin, const Vec3& dir, float* distance) override;
    int      Animate(int culled, float elapsed, void* drawList) override;
    uint32_t Match(uint32_t query, float* penalty) override;
    void     HandleEvent(IAgentView::CTrigger* trigger) override;

    uint32_t ownerAgent = 0;  // the agent the item is reserved for (0 anyone)
    uint32_t itemId = 0;
    HModel   dropEffect = nullptr;
    HModel   glowModel = nullptr;

protected:
    ~ItemView() override;
};

// The facade of the item client. The item ids and agents come with the
// server's messages; an item the item client does not know gets a view
// without a model and an empty label.
void     AvItemCreate(uint32_t agent, uint32_t item);
void     AvItemDropFrom(uint32_t itemAgent, uint32_t sourceAgent);
void     AvItemSetOwner(uint32_t agent, uint32_t ownerAgent);
uint32_t AvItemGetItemId(uint32_t agent);
void     AvItemRefreshModel(uint32_t agent);
void     AvItemDestroy(uint32_t agent);
void     AvItemPickUp(uint32_t agent, uint32_t pickerAgent);
// The picker's pick-up moment: the items it picked up go.
void     AvItemReleasePickUps(uint32_t pickerAgent);

// Shows the item: with drop through the drop effect, else at once.
void ItemViewAppear(ItemView* view, int withDrop);
// A source (a character, a gadget) lets its held-back item out: it drops
// when its view exists; one whose view is not made yet appears at once
// when it is.
void ItemViewAppearFromSource(uint32_t itemAgent);
// Every item view's label condition again (the focus agent changed).
void AvItemViewsRefreshLabels();
// The drop and pick-up sound files of an item class.
void ItemViewSoundsOfClass(uint32_t itemClass, uint32_t* dropFile, uint32_t* pickUpFile);
// Held-back items and pending pick-ups, for checks.
uint32_t AvItemWaitingCount();
uint32_t AvItemPendingPickUps();
// Frees both lists (at the views' shutdown).
void AvItemListsShutdown();
// The item client's calls of the views (bound while the views run).
void ItemViewInstallHooks(int on);
