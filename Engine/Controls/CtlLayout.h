// The layout object of dialogs: a tree of nodes (frames, gaps, rows and
// columns, each with alignment and stacking flags) that measures the size it
// needs and places the child frames of one parent frame inside a rectangle.
// UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

namespace Ui {

// Placement flags of a node (the bit meanings of FramePlace and FrameRectTrim).
enum CtlPlaceFlag : uint32_t {
    CTL_PLACE_BOTTOM = 0x001, CTL_PLACE_CENTER = 0x002, CTL_PLACE_LEFT = 0x004, CTL_PLACE_RIGHT = 0x008,
    CTL_PLACE_TOP = 0x010, CTL_PLACE_FILL_WIDTH = 0x020, CTL_PLACE_FILL_HEIGHT = 0x040,
    CTL_PLACE_CONSUME_WIDTH = 0x080, CTL_PLACE_CONSUME_HEIGHT = 0x100,
    CTL_PLACE_HORIZONTAL = 0x02e, CTL_PLACE_VERTICAL = 0x053, CTL_PLACE_CONSUME = 0x180,
};

// The unbounded size of a frame node, and what a 0 means in a maximum size.
constexpr float CTL_LAYOUT_UNBOUNDED = 100000.0f;

class CLayout {
public:
    enum Kind : uint8_t { KIND_COLUMN = 0, KIND_FRAME = 1, KIND_GAP = 2, KIND_ROW = 3 };
    enum Mode : uint8_t { MODE_MAXIMUM = 0x01, MODE_MINIMUM = 0x02, MODE_EXACT = 0x04, MODE_INCLUDE_DISABLED = 0x08 };

    // One node, from a pool of fixed-size records shared by every layout.
    // Sizes, margins and gap lengths are finite and 0..100000; a value
    // outside (NaN, infinite, negative: typically read from a file) is
    // refused with a log line and the node keeps what it had.
    struct SizeNode {
        // mode: 0 maximum (a 0 in a dimension means unbounded), 1 minimum,
        // 2 exact; others are a caller error. Keeps the include-disabled bit.
        virtual void SetSize(FrameSize size, uint32_t mode);
        virtual void SetMargins(const FrameRect& margins);
        virtual void SetIncludeDisabled(bool include);

        union {
            uint32_t childId;    // frame node: the child id under the parent frame
            float    gapLength;  // gap node
        } value{0};
        float     width = __builtin_inff(), height = __builtin_inff();
        uint8_t   mode = 0;
        FrameRect margins{0, 0, 0, 0};
        uint32_t  flags = 0;
        uint8_t   kind = KIND_FRAME;

    protected:
        virtual ~SizeNode() = default;
        friend class CLayout;
    };

    CLayout();
    virtual ~CLayout();
    CLayout(const CLayout&) = delete;
    CLayout& operator=(const CLayout&) = delete;

    // Adders with raw flags; each returns the new number of list entries.
    uint32_t AddFrameFlags(uint32_t childId, uint32_t flags);
    uint32_t AddFrameSized(uint32_t childId, uint32_t flags, FrameSize size, uint32_t mode);
    uint32_t BeginColumnFlags(uint32_t flags);
    uint32_t BeginRowFlags(uint32_t flags);
    uint32_t AddGapFlags(float length, uint32_t flags);
    // Closes the innermost open group.
    void     EndGroup();
    // Returns every node to the pool; the frame id stays.
    void     Clear();

    // Places the frames inside `rect`; on return it holds what the root left
    // unconsumed. A rectangle that is not finite or is inverted is refused
    // with a log line (nothing is placed).
    void      Apply(FrameRect* rect);
    // The size the tree needs within the available size (0 = unbounded).
    FrameSize Measure(FrameSize available);

    virtual uint32_t FilterGapFlags(uint32_t flags);

    FrameId  GetFrame() const { return frameId_; }
    void     SetFrame(FrameId frame) { frameId_ = frame; }
    uint32_t GetCount() const { return nodes_.count; }
    SizeNode* GetNode(uint32_t index) { return nodes_.data[index]; }

    static void CheckFlags(uint32_t flags);

private:
    // What one Measure or Apply knows of each node: the child frame and
    // whether it is active, read once at the start, and the last size the
    // node measured within the call (a group is measured again by every
    // enclosing level, a frame again when it is placed).
    struct PassEntry {
        FrameId   child;
        bool      active;
        uint32_t  gen;  // call of the group memo
        float     aw, ah;
        uint32_t  parentKind;
        FrameSize size;
        uint32_t  end;
        uint32_t  frameGen;  // call of the frame memo
        float     faw, fah;
        FrameSize frameSize;
    };

    SizeNode* NewNode(uint8_t kind, uint32_t flags);
    void      BeginPass();
    FrameSize MeasureFrame(uint32_t index, FrameSize available);
    FrameSize MeasureNode(uint32_t* index, FrameSize available, uint32_t parentKind);
    FrameSize MeasureNodeOnce(uint32_t* index, FrameSize available, uint32_t parentKind);
    void      ApplyNode(uint32_t* index, FrameRect* rect, uint32_t parentKind);
    void      CheckEnd(uint32_t index) const;

    FrameId          frameId_ = 0;
    Array<SizeNode*> nodes_{64};
    Array<PassEntry> pass_{64};
    uint32_t         gen_ = 0;
};

class CCtlLayout : public CLayout {
public:
    // Alignment codes: horizontal 0 left, 1 centre, 2 right, 3 fill; vertical
    // 0 top, 1 centre, 2 bottom, 3 fill. With consume, the node takes its
    // size off the remaining rectangle on each axis it is not centred on.
    static uint32_t AlignFlags(uint32_t h, uint32_t v, bool consume);

    // A frame node, unbounded (at most 100000 by 100000).
    SizeNode* AddFrame(uint32_t childId, uint32_t h, uint32_t v, bool consume);
    SizeNode* BeginColumn(uint32_t h, uint32_t v, bool consume);
    SizeNode* BeginRow(uint32_t h, uint32_t v, bool consume);
    SizeNode* AddGap(float length, uint32_t h, uint32_t v);

    // A gap is cut only along the axis it consumes on.
    uint32_t FilterGapFlags(uint32_t flags) override;
};

}  // namespace Ui

// Stores the parent frame whose children the layout's frame nodes name.
void CtlLayoutSetFrame(Ui::CLayout* layout, FrameId frame);
