// Layout nodes: an ordered list per frame, each node placing one child
// (named by child id) inside the frame's client area, docked to an edge or
// the centre or beside an earlier node, sized from the child's own
// measurement. The nodes place the children after the frame is placed, and
// give the frame's size when neither its size query nor its form does.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum FrameLayoutFlag : uint32_t {
    FRAME_NODE_AFTER_Y      = 0x1,
    FRAME_NODE_AFTER_X      = 0x2,
    FRAME_NODE_BEFORE_X     = 0x4,
    FRAME_NODE_BEFORE_Y     = 0x8,
    FRAME_NODE_GROUP        = 0x10,
    FRAME_NODE_SPACING      = 0x20,
    FRAME_NODE_LOW_Y        = 0x40,
    FRAME_NODE_CENTRED      = 0x80,
    FRAME_NODE_LOW_X        = 0x100,
    FRAME_NODE_HIGH_X       = 0x200,
    FRAME_NODE_HIGH_Y       = 0x400,
    FRAME_NODE_DOCKED       = 0x800,
    FRAME_NODE_FILL_X       = 0x10000,
    FRAME_NODE_FILL_Y       = 0x20000,
    FRAME_NODE_NO_HEIGHT    = 0x40000,
    FRAME_NODE_NO_WIDTH     = 0x80000,
    FRAME_NODE_REF_SIZE     = 0x100000,
    FRAME_NODE_REF_MAX      = 0x200000,
    FRAME_NODE_REF_MIN      = 0x400000,
    FRAME_NODE_SPEC_MAX     = 0x800000,
    FRAME_NODE_SPEC_MIN     = 0x1000000,
    FRAME_NODE_SPEC_OFFSET  = 0x2000000,
    FRAME_NODE_SKIP_INERT   = 0x4000000,
};

// Appends a node (reference -1 = the node placed just before it) and queues
// the frame's placement. The first node of a frame is always docked.
void FrameAddLayoutNode(FrameId frame, uint32_t childId, uint32_t flags, uint32_t referenceChildId);

// Used by the frame placement.
void      FrameLayoutNodesArrange(FrameId frame, FrameSize client);
FrameSize FrameLayoutNodesMeasure(FrameId frame, FrameSize available);
