// The downloader's window toolkit: fixed-size simple windows (OsWindow) with
// a list of software-drawn controls, keyboard and mouse handling with focus,
// default button and hover, a few compressed pictures, and the modal error
// window. The downloader's windows come up before (or without) the graphics
// device and the frame system, so they draw everything themselves.
//
// One thread creates, pumps and destroys a window and its controls.
#pragma once
#include "Base/Os/OsWindow.h"

#include <cstdint>
#include <vector>

class DnDlg;

// Colours: red | green << 8 | blue << 16 | alpha << 24.
constexpr uint32_t DnRgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}

// Control state flags.
enum : uint32_t {
    DN_CTL_ACTIVATABLE = 0x1,
    DN_CTL_MAY_DEFAULT = 0x4,
    DN_CTL_HOVERS      = 0x8,
    DN_CTL_TAB_STOP    = 0x10,
    DN_CTL_DEFAULT     = 0x20,
    DN_CTL_ARMED       = 0x40,
    DN_CTL_FOCUSED     = 0x80,
    DN_CTL_HOVERED     = 0x100,
};

// Text flags: layout and font of a text.
enum : uint32_t {
    DN_TEXT_CENTER    = 0x1,
    DN_TEXT_RIGHT     = 0x2,
    DN_TEXT_VCENTER   = 0x4,
    DN_TEXT_BOTTOM    = 0x8,
    DN_TEXT_LINES     = 0x10,
    DN_TEXT_BOLD      = 0x20,
    DN_TEXT_UNDERLINE = 0x40,
    DN_TEXT_18PX      = 0x80,
    DN_TEXT_22PX      = 0x100,
};

// The index into a window's font table of a text-flags word.
uint32_t DnFontIndex(uint32_t textFlags);

// The back buffer a control draws into: rows top-down, blue, green, red.
struct DnCanvas {
    DnDlg*   dlg;
    uint8_t* pixels;
    uint32_t width;
    uint32_t height;
};

// Blends colour c (with its alpha) over the pixels of a rectangle, clipped
// to the canvas.
void DnCanvasBlend(DnCanvas* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t c);
// A dotted black 1-pixel frame (every other pixel).
void DnCanvasDottedFrame(DnCanvas* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Draws text with the window's font for the text flags; returns the width
// of a single line (the rectangle's width for several lines).
uint32_t DnCanvasText(DnCanvas* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour,
                      uint32_t textFlags, const char* text);
// One channel of colour c with alpha a over pixel channel p.
inline uint32_t DnBlendChannel(uint32_t p, uint32_t c, uint32_t a) { return (p * (255 - a) + c * a + 128) / 255; }

// A compressed picture: CmpDecompress form of DXT1 blocks.
struct DnPicture {
    uint32_t       width;
    uint32_t       height;
    uint32_t       packedSize;
    const uint8_t* packed;
    uint32_t       unpackedSize;
};
enum : uint32_t { DN_PIC_LOGO, DN_PIC_CORNER, DN_PIC_SHADE, DN_PIC_FOLDER, DN_PIC_COUNT };
// The program's own pictures (made once, on first use).
const DnPicture* DnGetPicture(uint32_t which);

class DnCtl {
public:
    DnCtl(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t flags);
    virtual ~DnCtl();
    virtual void Draw(DnCanvas*) {}

    void     SetData(const void* bytes, uint32_t size);
    uint32_t Value() const;  // the data as a 32-bit value (0 when shorter)
    bool     Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }

    std::vector<uint8_t> data;
    uint32_t flags;
    int32_t  id;
    int32_t  left, top, right, bottom, width, height;
};

// Control kinds.
DnCtl* DnCtlFill(int32_t l, int32_t t, int32_t r, int32_t b, const uint32_t* colours, uint32_t count);
DnCtl* DnCtlPicture(int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* picture);
DnCtl* DnCtlShade(int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* picture);
DnCtl* DnCtlSolid(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour);
DnCtl* DnCtlBorder(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour);
DnCtl* DnCtlText(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour, uint32_t textFlags, const char* text);
DnCtl* DnCtlBar(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour);
DnCtl* DnCtlPercentBar(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t barColour,
                       uint32_t textColour);
DnCtl* DnCtlButton(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t face, uint32_t textColour,
                   uint32_t flags, const char* text);
DnCtl* DnCtlOption(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t normal, uint32_t focused,
                   uint32_t textFlags, uint32_t flags, const char* text);
DnCtl* DnCtlSweep(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t bright, uint32_t low,
                  uint32_t high);
// A picture centred in a rectangle, kept inside the window.
DnCtl* DnCtlPictureCentred(DnDlg* dlg, int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* picture);

// The striped background over the whole window and the logo centred in
// (28,50)-(488,186): how every downloader window begins.
void DnDlgAddBackground(DnDlg* dlg);

class DnDlg : public OsSimpleWindow {
public:
    ~DnDlg() override;
    virtual void RepaintIfDirty();
    void         OnInput(const OsInputRecord* record) override;
    virtual void Paint(DnCanvas* canvas);
    virtual void OnDevice(uint32_t) {}
    virtual void OnCommand(int32_t) {}

    void OnPaint(uint8_t* pixels, uint32_t width) override;
    // The focus step: direction 0 none, 1 forwards, -1 backwards.
    void FocusStep(int direction);
    void Activate(DnCtl* ctl);
    DnCtl* TopmostAt(int32_t x, int32_t y) const;

    std::vector<DnCtl*> controls;
    uint32_t fonts[9] = {};
    uint32_t width = 0, height = 0;
    bool     dirty = true;
    bool     shift = false;
    uint32_t state = 0;  // the concrete window's own state word
    DnCtl*   hovered = nullptr;
};

void DnDlgCreate(DnDlg* dlg, const char* title, uint32_t width, uint32_t height, uint32_t style);
// Appends controls (the list ends with a null) and runs the focus step.
void DnDlgAdd(DnDlg* dlg, ...);
void DnDlgClearControls(DnDlg* dlg);
void DnDlgSetData(DnDlg* dlg, int32_t id, const void* data, uint32_t size);
void DnDlgSetText(DnDlg* dlg, int32_t id, const char* text);
void DnDlgSetValue(DnDlg* dlg, int32_t id, uint32_t value);
DnCtl* DnDlgFind(DnDlg* dlg, int32_t id);
void DnDlgDestroy(DnDlg* dlg);

// True when nobody can answer a modal window: its window would show on no
// display a person sees (OsWindowOnDisplay). The modal windows then log
// instead, unless a test hook stands in for the player.
bool DnDlgHeadless();

// The error window: 512 x 360, the message on a red panel and "OK"; returns
// once OK was pressed or the window went away. Where no window can be
// opened (headless), the message goes to the log and standard error.
void DnErrorShow(const char* message);
// Tests: called with the error window once it has been painted; may press
// its button. Null restores nothing.
using DnErrorHook = void (*)(DnDlg* window);
void DnErrorSetHook(DnErrorHook hook);

// The error window's layout over a window already created (tests draw it
// without the modal loop).
void DnErrorBuild(DnDlg* dlg, const char* message);
