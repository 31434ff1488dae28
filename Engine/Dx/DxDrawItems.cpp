// Building the draw items of a draw batch.
#include "Engine/Dx/DxDrawItems.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxDevice.h"

namespace {

const char kSrc[] = "DxDrawItems";

// Items refer to each other by index, not by pointer, so the vector may grow during a build
// without breaking the links. Clearing it keeps its capacity for the next batch.
std::vector<DxDrawItem> g_items;
int32_t                 g_first = -1;

// One linked run of items within the current group. The links themselves live in DxDrawItem::next;
// a chain holds only the two ends, and first stays -1 while it is empty.
struct Chain {
    uint32_t key;  // Direct3D vertex format, 0 = free
    int32_t  first, last;
};

// Orders one group at a time. With formats A, B, A, C as items 0 to 3, the chains are 0 -> 2, 1
// and 3, and Flush joins them so that the drawing order is 0, 2, 1, 3.
struct Builder {
    Chain   chains[4];
    // Survives Flush, unlike the chains: it is the tail to which the first chain of the next group
    // is hooked.
    int32_t lastInOrder = -1;

    Builder() {
        for (Chain& c : chains) c = {0, -1, -1};
    }
    // Appends the chains to the drawing order in slot order and frees them for the next group. The
    // first chain of the whole batch sets g_first instead of a link. Calling it with no open chain
    // changes nothing.
    void Flush() {
        for (Chain& c : chains) {
            if (c.first < 0) continue;
            if (lastInOrder < 0) g_first = c.first;
            else g_items[size_t(lastInOrder)].next = c.first;
            lastInOrder = c.last;
            c = {0, -1, -1};
        }
    }
    // Slots fill from the front, so a chain that already has this format is met before a free one.
    // The fourth chain takes whatever is left; its key is overwritten and never compared.
    void Join(int32_t item, uint32_t format) {
        Chain* chain = &chains[3];
        for (int k = 0; k < 3; ++k)
            if (chains[k].key == format || chains[k].key == 0) {
                chain = &chains[k];
                break;
            }
        chain->key = format;
        if (chain->first < 0) chain->first = item;
        else g_items[size_t(chain->last)].next = item;
        chain->last = item;
    }
};

}  // namespace

// Walks the records by byte offset. A program or texture record stays in force until the next one
// of its kind, also across group changes. Items keep pointers into the batch, so its memory must
// outlive their use.
void DxDrawBuildItems(DxDevice* d, const DdiCmdDrawBatch* batch) {
    g_items.clear();
    g_first = -1;
    ASSERT_AT(batch->length >= sizeof *batch, kSrc, 60);
    const auto*    base = reinterpret_cast<const uint8_t*>(batch);
    const uint32_t end = batch->length;
    uint32_t       at = sizeof *batch;

    Builder                   b;
    const DdiCmdDrawTextures* textures = nullptr;
    const DdiCmdDrawProgram*  program = nullptr;
    uint32_t                  groupKey = 0;
    while (at < end) {
        const auto* rec = reinterpret_cast<const DdiCommand*>(base + at);
        // The header must fit before its size is read. Comparing with end - at, which cannot wrap
        // because at < end, avoids the overflow that at + size could have.
        ASSERT_AT(end - at >= sizeof(DdiCommand) && rec->size >= sizeof(DdiCommand) && rec->size <= end - at, kSrc, 70);
        const uint32_t next = at + rec->size;
        switch (rec->opcode) {
            case DDI_DRAW_PROGRAM:
                ASSERT_AT(rec->size >= sizeof(DdiCmdDrawProgram), kSrc, 74);
                ASSERT_AT(next < end, kSrc, 75);  // a draw must follow
                program = reinterpret_cast<const DdiCmdDrawProgram*>(rec);
                break;
            case DDI_DRAW_TEXTURES:
                ASSERT_AT(rec->size >= sizeof(DdiCmdDrawTextures), kSrc, 79);
                ASSERT_AT(next < end, kSrc, 80);
                textures = reinterpret_cast<const DdiCmdDrawTextures*>(rec);
                break;
            case DDI_DRAW_DYNAMIC:
            case DDI_DRAW_GEOSET: {
                ASSERT_AT(rec->size >= sizeof(DdiCmdDraw), kSrc, 85);
                const auto* draw = reinterpret_cast<const DdiCmdDraw*>(rec);
                // Only draw records carry a group key: the program and
                // texture records are too short to hold one.
                if (draw->groupKey != groupKey) {
                    // The key starts at 0, so a first draw with another key only flushes an empty
                    // builder.
                    b.Flush();
                    groupKey = draw->groupKey;
                }
                ASSERT_AT(program, kSrc, 93);
                if (g_items.size() == g_items.capacity()) g_items.reserve(g_items.size() + 256);
                DxDrawItem item{};
                item.draw = draw;
                item.textures = textures;
                item.program = program;
                item.next = -1;
                DxFetchResult got;
                // The fetch returns the vertex format that picks the chain below and fills in
                // where the geometry lies. Only the geoset path depends on the program flags.
                const uint32_t format = rec->opcode == DDI_DRAW_GEOSET
                                            ? DxBufferOutputGeoset(d, program->programFlags, draw, &got)
                                            : DxBufferOutputDynamic(d, draw, &got);
                item.preTransformed = got.preTransformed;
                item.vertexAlloc = got.vertexAlloc;
                item.indexAlloc = got.indexAlloc;
                item.vertexCount = got.vertexCount;
                item.format = format;
                item.useShader = ((program->programFlags & 0x20000000) || (d->hazeOn && !(draw->materialFlags & 0x100)) ||
                                  got.useShader)
                                     ? 1
                                     : 0;
                g_items.push_back(item);
                b.Join(int32_t(g_items.size() - 1), format);
                break;
            }
            default: ASSERT_AT(false, kSrc, 114);  // not a record of a batch
        }
        at = next;
    }
    // No key change follows the last group, so it is linked here. Without any draw, lastInOrder
    // and g_first both stay -1.
    b.Flush();
    if (b.lastInOrder >= 0) g_items[size_t(b.lastInOrder)].next = -1;
}

const std::vector<DxDrawItem>& DxDrawItems() { return g_items; }
int32_t                        DxDrawFirstItem() { return g_first; }
