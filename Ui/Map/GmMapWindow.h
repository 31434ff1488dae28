// The map window: the area around the player drawn as an ordered list of
// layers over the window's camera (GmMapWindowView.h), with the player's
// arrow on top. The registry's "MapWindow" row zooms (wheel, right-button
// drag) and pans (left-button drag), springs back to the player a second
// after a drag, sends a map ping on Ctrl+Shift+click where the instance
// allows it, and tells its parent of drops inside the current map. The same
// procedure with style 0x1000 is the world map screen's fixed inset, which
// draws a callout towards the parent's point. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Map/GmMapWindowView.h"

// One layer of a map window; every layer keeps the window's view.
class CMapLayer {
public:
    explicit CMapLayer(CMapView* view) : view_(view) {}
    virtual ~CMapLayer() = default;
    virtual void     Update(float /*elapsed*/) {}
    // Non-zero when the click is consumed.
    virtual uint32_t OnClick(const FrameMouseRecord& /*mouse*/) { return 0; }
    virtual void     OnHover(const FrameMouseRecord& /*mouse*/) {}
    virtual void     OnNotify(uint32_t /*code*/, uintptr_t /*data*/) {}
    virtual void     OnZoom() {}
    virtual void     Render() {}
    virtual void     RenderOver() {}

protected:
    CMapView* view_;
};

enum : uint32_t {
    GM_MAP_WINDOW_STYLE_FIXED = 0x1000,   // the world map screen's inset
    GM_MAP_WINDOW_MSG_CALLOUT = 70,       // wparam, lparam: the point in the parent's frame (float bits)
    GM_MAP_WINDOW_NOTIFY_DROP = 6,        // to the parent: wparam a float[2] game point
    GM_MAP_WINDOW_TITLE_TEXT = 699,
    GM_MAP_WINDOW_TITLE_NAMED_TEXT = 55784,
    GM_MAP_WINDOW_ARROW_FILE = 23867,
    GM_MAP_WINDOW_ARROW_OBSERVER_FILE = 158487,
    GM_MAP_WINDOW_DRAG_CURSOR_FILE = 89821,
};

struct CMapWindow {
    float                                   size[2] = {0, 0};
    bool                                    dragging = false;
    float                                   lastPoint[2] = {0, 0};
    FrameId                                 frame = 0;
    GmMapPoint                              lastPlayer{0, 0};
    std::vector<std::unique_ptr<CMapLayer>> layers;
    float                                   arrowOpacity = 1.0f;
    HGrModel                                arrow = nullptr;
    float                                   recentreDelay = 0;
    CMapView                                view;
    float                                   callout[2] = {0, 0};
    HGrModel                                calloutModel = nullptr;
};

uint32_t GmMapWindowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// What the procedure does with a message for a live window: 1 when the
// message ends there, 0 when the next handler gets it too.
uint32_t GmMapWindowHandle(CMapWindow* window, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
// The window object of a frame made by GmMapWindowProc, null for others.
CMapWindow* GmMapWindowGet(FrameId frame);

// Sets the 2D transform for the view's visible rectangle: every layer calls
// it before it renders. The visible size is the viewport over the scale.
void       GmMapWindowSetView(CMapView* view);
// The visible rectangle {left, top, right, bottom} in map units.
void       GmMapWindowVisibleRect(const CMapView* view, float rect[4]);
// The player in map units: the agent views' focus agent, else their focus
// marker, else the character's controlled agent, else the last value
// returned.
GmMapPoint GmMapGetPlayerPos(CMapView* view);
// The camera's eye in map units (observer mode).
GmMapPoint GmMapGetCameraPos(const CMapView* view);

// Binds the world map's registry windows to the game view's rows and the
// world map screen to the view's child 133.
void GmMapBindGameWindows();
