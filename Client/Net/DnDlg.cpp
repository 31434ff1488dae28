/*
 * Draws and runs small dialogs in software, without native controls. A window owns an ordered list
 * of controls: painting walks it forwards into a three-byte-per-pixel buffer, and hit testing
 * walks it backwards, so what is drawn last is also hit first. Input changes flag bits on the
 * controls and marks the window dirty, and the event handler repaints at its end. Code that
 * changes a control from outside goes through the set functions and then calls for the repaint
 * itself. The picture store and the modal error dialog are built on the same parts.
 */
#include "Client/Net/DnDlg.h"

#include "Base/Exe/ExeIo.h"
#include "Base/Os/OsInput.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Const/Const.h"
#include "Engine/Img/ImgDxt.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Colour words hold red in the lowest byte, then green, blue and alpha. Pixels in the canvas run
// blue, green, red, which is why shift 16 goes to byte 0 throughout.
uint8_t Ch(uint32_t c, int shift) { return uint8_t(c >> shift); }
uint32_t Alpha(uint32_t c) { return c >> 24; }

// Colour word to the BGR bytes of the text drawer.
void Bgr(uint32_t c, uint8_t out[3]) {
    out[0] = Ch(c, 16);
    out[1] = Ch(c, 8);
    out[2] = Ch(c, 0);
}

// Does no range check, so callers clip first. Rows follow each other without padding: at width
// 512, x 10 and y 2 the offset is (1024 + 10) * 3 = 3102.
uint8_t* PixelAt(DnCanvas* c, int32_t x, int32_t y) { return c->pixels + (size_t(y) * c->width + x) * 3; }

// A rectangle wholly outside comes back with its edges crossed or equal, and the callers' loops
// then run zero times.
void Clip(const DnCanvas* c, int32_t* l, int32_t* t, int32_t* r, int32_t* b) {
    *l = std::max<int32_t>(*l, 0);
    *t = std::max<int32_t>(*t, 0);
    *r = std::min<int32_t>(*r, int32_t(c->width));
    *b = std::min<int32_t>(*b, int32_t(c->height));
}

void BlendPixel(DnCanvas* c, int32_t x, int32_t y, uint32_t colour) {
    // Checked per pixel because dotted frames may reach past the canvas, for instance the one an
    // option draws two pixels left of its text.
    if (x < 0 || y < 0 || x >= int32_t(c->width) || y >= int32_t(c->height)) return;
    uint8_t* p = PixelAt(c, x, y);
    const uint32_t a = Alpha(colour);
    p[0] = uint8_t(DnBlendChannel(p[0], Ch(colour, 16), a));
    p[1] = uint8_t(DnBlendChannel(p[1], Ch(colour, 8), a));
    p[2] = uint8_t(DnBlendChannel(p[2], Ch(colour, 0), a));
}

// A frame `thick` pixels wide along the inside of a rectangle.
void Frame(DnCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b, int32_t thick, uint32_t colour) {
    // Top and bottom strips take the full width and the sides fill only the rows between them, so
    // a corner is not blended twice, which would show with a translucent colour.
    DnCanvasBlend(c, l, t, r, std::min(b, t + thick), colour);
    DnCanvasBlend(c, l, std::max(t, b - thick), r, b, colour);
    DnCanvasBlend(c, l, t + thick, std::min(r, l + thick), b - thick, colour);
    DnCanvasBlend(c, std::max(l, r - thick), t + thick, r, b - thick, colour);
}

// Every other pixel of a 1-pixel frame, black.
void DottedFrame(DnCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b) {
    // An empty rectangle has no last row or column, and b - 1 or r - 1 would then lie before its
    // start.
    if (r <= l || b <= t) return;
    const uint32_t black = DnRgb(0, 0, 0);
    for (int32_t x = l; x < r; x += 2) {
        BlendPixel(c, x, t, black);
        BlendPixel(c, x, b - 1, black);
    }
    for (int32_t y = t; y < b; y += 2) {
        BlendPixel(c, l, y, black);
        BlendPixel(c, r - 1, y, black);
    }
}

// Draws text with the window's font for the flags; with DN_TEXT_LINES
// line by line until the rectangle's bottom. Returns the widest line drawn.
uint32_t DrawText(DnCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour, uint32_t flags,
                  const char* text) {
    // The fonts belong to the window, so a canvas without one cannot draw text.
    if (!text || !c->dlg) return 0;
    uint8_t bgr[3];
    Bgr(colour, bgr);
    const uint32_t font = c->dlg->fonts[DnFontIndex(flags)];
    // The low five bits go to the system's text drawer. The whole flags word picks the font and
    // decides between one line and many.
    const uint32_t layout = flags & 0x1F;
    uint32_t widest = 0;
    if (!(flags & DN_TEXT_LINES)) {
        const int32_t rect[4] = {l, t, r, b};
        const OsDrawTextArgs args{c->dlg, font, bgr, rect, layout, text, nullptr};
        OsWindowDrawText(&args);
        return OsWindowMeasureText(c->dlg, font, text);
    }
    const int32_t step = int32_t(OsWindowGetFontHeight(c->dlg, font) + OsWindowGetFontClass(c->dlg, font));
    const char* line = text;
    for (int32_t y = t; *line && y < b; y += step) {
        const int32_t rect[4] = {l, y, r, b};
        const char* next = nullptr;
        const OsDrawTextArgs args{c->dlg, font, bgr, rect, layout, line, &next};
        OsWindowDrawText(&args);
        // The drawer hands back where the next line begins. No progress ends the loop, because the
        // same line would otherwise be drawn again down to the bottom.
        if (!next || next == line) break;
        line = next;
    }
    // With several lines nothing is measured: the answer is the width of the rectangle.
    widest = uint32_t(r - l);
    return widest;
}

// -- Pictures ------------------------------------------------------------

struct PictureStore {
    // Each picture points into the packed vector of the same index, so those vectors must not be
    // resized or moved once the picture is set.
    DnPicture            pictures[DN_PIC_COUNT] = {};
    std::vector<uint8_t> packed[DN_PIC_COUNT];
};

// The program's own artwork, drawn here as plain geometric shapes and
// stored the way pictures travel: DXT1 blocks in the compressed form.
// shape(x, y) gives an "ARGB 8888" pixel; alpha below 128 becomes the
// colour key, which the picture control leaves untouched.
template <class F> void MakePicture(PictureStore* s, uint32_t which, uint32_t w, uint32_t h, F shape) {
    // Sizes are rounded up to whole 4 x 4 blocks of 8 bytes. The 460 x 136 logo takes 115 * 34
    // blocks, or 31280 bytes before packing.
    const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    std::vector<uint8_t> blocks(size_t(bw) * bh * 8);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            uint32_t px[16];
            for (uint32_t i = 0; i < 16; ++i) px[i] = shape(bx * 4 + i % 4, by * 4 + i / 4);
            uint32_t words[4], count = 0;
            ImgDxtEncodeBlock(words, &count, px, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
            std::memcpy(&blocks[(size_t(by) * bw + bx) * 8], words, 8);
        }
    std::vector<uint8_t>& out = s->packed[which];
    out.resize(blocks.size());
    uint32_t packedSize = 0;
    CmpCompress(out.data(), &packedSize, blocks.data(), uint32_t(blocks.size()), nullptr, 0, 0);
    out.resize(packedSize);
    // The pointer is taken after the last resize, since a resize may move the bytes.
    s->pictures[which] = DnPicture{w, h, packedSize, out.data(), uint32_t(blocks.size())};
}

uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return a << 24 | r << 16 | g << 8 | b; }

const PictureStore& Pictures() {
    // Built on first use and kept until the process ends, so picture pointers given out stay
    // valid.
    static const PictureStore* s = [] {
        auto* p = new PictureStore;
        // Logo: a banded emblem, a lozenge flanked by two bars.
        MakePicture(p, DN_PIC_LOGO, 460, 136, [](uint32_t x, uint32_t y) {
            const int dx = std::abs(int(x) - 230), dy = std::abs(int(y) - 68);
            // The lozenge reaches 200 pixels sideways and 60 up and down from the centre. It is
            // tested before the bars, so on the middle row they show only from 200 to 209 pixels
            // out.
            if (dx * 60 + dy * 200 < 60 * 200) return Argb(180 - dy, 150 - dy / 2, 60, 255);
            if (dy < 10 && dx < 210) return Argb(90, 90, 100);
            return Argb(0, 0, 0, 0);
        });
        // Corner picture: a disc.
        MakePicture(p, DN_PIC_CORNER, 80, 64, [](uint32_t x, uint32_t y) {
            const int dx = int(x) - 40, dy = int(y) - 32;
            return dx * dx + dy * dy < 28 * 28 ? Argb(100, 100, 106) : Argb(0, 0, 0, 0);
        });
        // Shade band: dark at the edges, lighter in the middle.
        MakePicture(p, DN_PIC_SHADE, 512, 84, [](uint32_t, uint32_t y) {
            // Row 42 gives 120 + 42 * 3 = 246, and row 0 gives 120. The shade control multiplies
            // by these values, so the outer rows darken most.
            const uint32_t v = 120 + (42 - std::min<uint32_t>(42, uint32_t(std::abs(int(y) - 42)))) * 3;
            return Argb(v, v, v);
        });
        // Folder icon.
        MakePicture(p, DN_PIC_FOLDER, 16, 16, [](uint32_t x, uint32_t y) {
            if (y >= 3 && y < 14 && x >= 1 && x < 15) return Argb(230, 190, 80);
            if (y >= 1 && y < 3 && x >= 1 && x < 7) return Argb(200, 160, 60);
            return Argb(0, 0, 0, 0);
        });
        return p;
    }();
    return *s;
}

// The unpacked blocks of a picture; false when the data are corrupt.
bool Unpack(const DnPicture* pic, std::vector<uint8_t>* out) {
    // Sized from the picture's own record before unpacking, because the decompressor writes into a
    // buffer of fixed length.
    out->assign(pic->unpackedSize, 0);
    return CmpDecompress(out->data(), pic->unpackedSize, pic->packed, pic->packedSize, nullptr, 0) != 0;
}

// -- Control kinds -------------------------------------------------------

class FillCtl : public DnCtl {
public:
    // The colours are copied, so the caller's array may go away. There must be at least one, as
    // drawing takes a remainder by their count; DnCtlFill checks this.
    FillCtl(int32_t l, int32_t t, int32_t r, int32_t b, const uint32_t* c, uint32_t n)
        : DnCtl(0, l, t, r, b, 0), colours(c, c + n) {}
    void Draw(DnCanvas* c) override {
        int32_t l = left, t = top, r = right, b = bottom;
        Clip(c, &l, &t, &r, &b);
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) {
                // Counted from the control's own left edge, not the clipped one, so the stripes do
                // not shift when part of the control lies off the canvas.
                const uint32_t col = colours[size_t(x - left) % colours.size()];
                uint8_t* p = PixelAt(c, x, y);
                p[0] = Ch(col, 16);
                p[1] = Ch(col, 8);
                p[2] = Ch(col, 0);
            }
    }
    std::vector<uint32_t> colours;
};

class PictureCtl : public DnCtl {
public:
    PictureCtl(int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* pic, bool shade)
        : DnCtl(0, l, t, r, b, 0), picW(pic->width), picH(pic->height), multiply(shade) {
        std::vector<uint8_t> blocks;
        // Corrupt data is replaced by zeroed blocks of the expected size, so the decoding below
        // still has a full buffer to read.
        if (!Unpack(pic, &blocks)) blocks.assign(pic->unpackedSize, 0);
        // Decoded once: "ARGB 8888" pixels, alpha 0 where the colour key is.
        const uint32_t bw = (picW + 3) / 4, bh = (picH + 3) / 4;
        pixels.assign(size_t(bw) * 4 * bh * 4, 0);
        for (uint32_t by = 0; by < bh; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx) {
                uint32_t px[16];
                ImgDxtDecodeBlock(px, &blocks[(size_t(by) * bw + bx) * 8], IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
                // Turns block order into row order. In a picture 4 blocks wide, block column 2,
                // block row 1 and pixel 6 give 5 * 16 + 8 + 2 = 90, which is x 10 on row 5.
                for (uint32_t i = 0; i < 16; ++i) pixels[(size_t(by) * 4 + i / 4) * bw * 4 + bx * 4 + i % 4] = px[i];
            }
        stride = bw * 4;
    }
    void Draw(DnCanvas* c) override {
        int32_t l = left, t = top, r = right, b = bottom;
        Clip(c, &l, &t, &r, &b);
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) {
                // The remainder repeats the picture when the control is larger. After clipping x
                // and y are not below left and top, so the differences cannot be negative.
                const uint32_t px = pixels[size_t((y - top) % picH) * stride + (x - left) % picW];
                uint8_t* p = PixelAt(c, x, y);
                if (multiply) {
                    // Adding 128 rounds to the nearest value: 200 under a shade of 246 becomes
                    // 193, and a shade of 255 changes nothing. Alpha is not looked at in this
                    // mode.
                    p[0] = uint8_t((p[0] * (px & 0xFF) + 128) / 255);
                    p[1] = uint8_t((p[1] * (px >> 8 & 0xFF) + 128) / 255);
                    p[2] = uint8_t((p[2] * (px >> 16 & 0xFF) + 128) / 255);
                } else if (px >> 24) {
                    p[0] = uint8_t(px);
                    p[1] = uint8_t(px >> 8);
                    p[2] = uint8_t(px >> 16);
                }
            }
    }
    uint32_t picW, picH, stride = 0;
    bool multiply;
    std::vector<uint32_t> pixels;
};

class SolidCtl : public DnCtl {
public:
    SolidCtl(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c, bool frame)
        : DnCtl(0, l, t, r, b, 0), colour(c), border(frame) {}
    void Draw(DnCanvas* c) override {
        if (border) Frame(c, left, top, right, bottom, 2, colour);
        else DnCanvasBlend(c, left, top, right, bottom, colour);
    }
    uint32_t colour;
    bool border;
};

class TextCtl : public DnCtl {
public:
    TextCtl(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c, uint32_t f, const char* text)
        : DnCtl(0, l, t, r, b, 0), colour(c), textFlags(f) {
        // The terminating zero is stored too, because drawing reads the data as a C string.
        // DnDlgSetText stores text the same way.
        SetData(text, uint32_t(std::strlen(text) + 1));
    }
    void Draw(DnCanvas* c) override {
        if (data.empty()) return;
        DrawText(c, left, top, right, bottom, colour, textFlags, reinterpret_cast<const char*>(data.data()));
    }
    uint32_t colour, textFlags;
};

class BarCtl : public DnCtl {
public:
    BarCtl(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) : DnCtl(i, l, t, r, b, 0), colour(c) {}
    void Draw(DnCanvas* c) override {
        // A value of 4096 means full, and larger ones are held there. A bar 324 wide with value
        // 1024 fills 324 * 1024 / 4096 = 81 pixels.
        const uint32_t fill = uint32_t(width) * std::min<uint32_t>(Value(), 4096) >> 12;
        DnCanvasBlend(c, left, top, left + int32_t(fill), bottom, colour);
    }
    uint32_t colour;
};

class PercentBarCtl : public DnCtl {
public:
    PercentBarCtl(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t bar, uint32_t text)
        : DnCtl(i, l, t, r, b, 0), barColour(bar), textColour(text) {}
    void Draw(DnCanvas* c) override {
        const uint32_t percent = std::min<uint32_t>(Value(), 100);
        Frame(c, left, top, right, bottom, 2, barColour);
        // The fill lies inside the 2-pixel frame, so the control must be at least 4 wide. Adding
        // 50 rounds: with 456 wide and 15 percent, (452 * 15 + 50) / 100 = 68.
        const uint32_t fill = (uint32_t(width - 4) * percent + 50) / 100;
        DnCanvasBlend(c, left + 2, top + 2, left + 2 + int32_t(fill), bottom - 2, barColour);
        char label[16];
        StrPrintfA(label, sizeof label, "%u%%", percent);
        DrawText(c, left, top, right, bottom, textColour, DN_TEXT_CENTER | DN_TEXT_VCENTER | DN_TEXT_BOLD, label);
    }
    uint32_t barColour, textColour;
};

uint32_t Clamp(int v) { return uint32_t(std::clamp(v, 0, 255)); }
uint32_t Shift(uint32_t c, int d) {
    // Each channel is held to 0..255 on its own, so 200 + 64 becomes 255 instead of wrapping.
    // Alpha is carried over.
    return DnRgb(Clamp(int(Ch(c, 0)) + d), Clamp(int(Ch(c, 8)) + d), Clamp(int(Ch(c, 16)) + d), Alpha(c));
}

class ButtonCtl : public DnCtl {
public:
    ButtonCtl(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t f, uint32_t tc, uint32_t flags,
              const char* text)
        : DnCtl(i, l, t, r, b, flags | 0x11), face(f), textColour(tc) {
        SetData(text, uint32_t(std::strlen(text) + 1));
    }
    void Draw(DnCanvas* c) override {
        const bool armed = flags & DN_CTL_ARMED, isDefault = flags & DN_CTL_DEFAULT;
        int32_t l = left, t = top, r = right, b = bottom;
        // The default button gets a black outline, and the face and bevel move in by one pixel so
        // that its outer size stays the same.
        if (isDefault) {
            Frame(c, l, t, r, b, 1, DnRgb(0, 0, 0));
            ++l, ++t, --r, --b;
        }
        // Bevel widths, top left then bottom right: 1 and 2 at rest, 2 and 2 when armed, 1 and 1
        // when armed as the default button. While armed the light side takes the dark shade, so
        // the button looks pressed in.
        const int32_t tl = armed && !isDefault ? 2 : 1;
        const int32_t br = armed && isDefault ? 1 : 2;
        const uint32_t light = Shift(face, armed ? -64 : 64), dark = Shift(face, -64);
        const uint32_t darker = DnRgb(Ch(dark, 0) / 2, Ch(dark, 8) / 2, Ch(dark, 16) / 2, Alpha(face));
        DnCanvasBlend(c, l + tl, t + tl, r - br, b - br, face);
        // Top-left bevel, then bottom-right (its outermost line darker when 2 wide).
        DnCanvasBlend(c, l, t, r - 1, t + tl, light);
        DnCanvasBlend(c, l, t + tl, l + tl, b - 1, light);
        if (br == 2) {
            DnCanvasBlend(c, l + 1, b - 2, r - 1, b - 1, dark);
            DnCanvasBlend(c, r - 2, t + 1, r - 1, b - 2, dark);
            DnCanvasBlend(c, l, b - 1, r, b, darker);
            DnCanvasBlend(c, r - 1, t, r, b - 1, darker);
        } else {
            DnCanvasBlend(c, l, b - 1, r, b, dark);
            DnCanvasBlend(c, r - 1, t, r, b - 1, dark);
        }
        // The label moves one pixel down and right with the pressed face.
        const int32_t d = armed ? 1 : 0;
        DrawText(c, l + d, t + d, r + d, b + d, textColour, DN_TEXT_CENTER | DN_TEXT_VCENTER,
                 reinterpret_cast<const char*>(data.data()));
        // The frame is inset by 4 on all sides, so a button of 8 pixels or less has no room for
        // it.
        if ((flags & DN_CTL_FOCUSED) && width > 8 && height > 8) DottedFrame(c, left + 4, top + 4, right - 4, bottom - 4);
    }
    uint32_t face, textColour;
};

class OptionCtl : public DnCtl {
public:
    OptionCtl(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t n, uint32_t f, uint32_t tf,
              uint32_t flags, const char* text)
        : DnCtl(i, l, t, r, b, flags | 0x19), normal(n), focused(f), textFlags(tf) {
        SetData(text, uint32_t(std::strlen(text) + 1));
    }
    void Draw(DnCanvas* c) override {
        const bool hasFocus = flags & DN_CTL_FOCUSED;
        // Underlining selects another font, so hovering changes how the text is drawn and
        // measured.
        const uint32_t tf = textFlags | ((flags & DN_CTL_HOVERED) ? uint32_t(DN_TEXT_UNDERLINE) : 0u);
        const uint32_t w = DrawText(c, left, top, right, bottom, hasFocus ? focused : normal, tf,
                                    reinterpret_cast<const char*>(data.data()));
        // Fitted to the width DrawText returned, with 2 pixels of margin, rather than to the
        // control's box.
        if (hasFocus) DottedFrame(c, left - 2, top, left + int32_t(w) + 2, bottom);
    }
    uint32_t normal, focused, textFlags;
};

class SweepCtl : public DnCtl {
public:
    SweepCtl(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t br, uint32_t lo, uint32_t hi)
        : DnCtl(i, l, t, r, b, 0), bright(br), low(lo), high(hi) {}
    void Draw(DnCanvas* c) override {
        // The value is the leading edge of a diagonal band of light. A caller moves the band by
        // raising the value and repainting.
        const int32_t pos = int32_t(Value());
        int32_t ramp[64][3];
        for (int k = 0; k < 64; ++k)
            for (int ch = 0; ch < 3; ++ch)
                ramp[k][ch] = k * (int(Ch(bright, ch * 8)) - int(Ch(high, ch * 8))) / 63;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t s = x + y;
                // Points with the same x + y share one brightness. The band covers 127 such
                // diagonals, from pos - 127 to pos - 1.
                if (s <= pos - 128 || s >= pos) continue;
                const int32_t px = left + x, py = top + y;
                if (px < 0 || py < 0 || px >= int32_t(c->width) || py >= int32_t(c->height)) continue;
                uint8_t* p = PixelAt(c, px, py);
                // Reordered to red, green, blue so that the index matches the channel order of the
                // colour words.
                const uint8_t rgb[3] = {p[2], p[1], p[0]};
                bool inside = true;
                // Only pixels with all three channels between low and high are lit. The test reads
                // what is already on the canvas, so the sweep has to be added after the controls
                // it should light.
                for (int ch = 0; ch < 3; ++ch)
                    inside &= rgb[ch] >= Ch(low, ch * 8) && rgb[ch] <= Ch(high, ch * 8);
                if (!inside) continue;
                // Strength peaks at 63 on the diagonal pos - 64 and falls to 0 at both ends of the
                // band.
                const int32_t k = 63 - std::min<int32_t>(std::abs(s - (pos - 64)), 63);
                p[2] = uint8_t(Clamp(rgb[0] + ramp[k][0]));
                p[1] = uint8_t(Clamp(rgb[1] + ramp[k][1]));
                p[0] = uint8_t(Clamp(rgb[2] + ramp[k][2]));
            }
    }
    uint32_t bright, low, high;
};

DnErrorHook s_errorHook;

class ErrorDlg : public DnDlg {
public:
    void OnCommand(int32_t id) override {
        if (id == 1) done = true;
    }
    bool done = false;
};

}  // namespace

void DnCanvasDottedFrame(DnCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b) { DottedFrame(c, l, t, r, b); }
uint32_t DnCanvasText(DnCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour, uint32_t flags,
                      const char* text) {
    return DrawText(c, l, t, r, b, colour, flags, text);
}

uint32_t DnFontIndex(uint32_t f) {
    // Underline wins over bold and 22 pixels over 18. The result must match the order in which
    // DnDlgCreate adds the fonts: bold at 18 pixels gives 1 + 3 * 1 = 4.
    const uint32_t style = (f & DN_TEXT_UNDERLINE) ? 2 : (f & DN_TEXT_BOLD) ? 1 : 0;
    const uint32_t size = (f & DN_TEXT_22PX) ? 2 : (f & DN_TEXT_18PX) ? 1 : 0;
    return style + 3 * size;
}

void DnCanvasBlend(DnCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour) {
    Clip(c, &l, &t, &r, &b);
    const uint32_t a = Alpha(colour);
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) {
            uint8_t* p = PixelAt(c, x, y);
            p[0] = uint8_t(DnBlendChannel(p[0], Ch(colour, 16), a));
            p[1] = uint8_t(DnBlendChannel(p[1], Ch(colour, 8), a));
            p[2] = uint8_t(DnBlendChannel(p[2], Ch(colour, 0), a));
        }
}

const DnPicture* DnGetPicture(uint32_t which) {
    ASSERT(which < DN_PIC_COUNT);
    return &Pictures().pictures[which];
}

// Width and height are worked out here once, so code that moves an edge later has to update them
// as well.
DnCtl::DnCtl(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t f)
    : flags(f), id(i), left(l), top(t), right(r), bottom(b), width(r - l), height(b - t) {}
DnCtl::~DnCtl() = default;

void DnCtl::SetData(const void* bytes, uint32_t size) {
    // The control keeps its own copy, so the caller's bytes need not outlive the call.
    data.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    if (!size) data.shrink_to_fit();
}

uint32_t DnCtl::Value() const {
    uint32_t v = 0;
    // Fewer than 4 stored bytes read as 0, which makes a bar empty until its first DnDlgSetValue.
    if (data.size() >= 4) std::memcpy(&v, data.data(), 4);
    return v;
}

DnCtl* DnCtlFill(int32_t l, int32_t t, int32_t r, int32_t b, const uint32_t* colours, uint32_t count) {
    ASSERT_AT(count >= 1 && colours, "DnCtl", 0);
    return new FillCtl(l, t, r, b, colours, count);
}
DnCtl* DnCtlPicture(int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* p) {
    return new PictureCtl(l, t, r, b, p, false);
}
DnCtl* DnCtlShade(int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* p) {
    return new PictureCtl(l, t, r, b, p, true);
}
DnCtl* DnCtlSolid(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) { return new SolidCtl(l, t, r, b, c, false); }
DnCtl* DnCtlBorder(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) { return new SolidCtl(l, t, r, b, c, true); }
DnCtl* DnCtlText(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c, uint32_t f, const char* text) {
    return new TextCtl(l, t, r, b, c, f, text ? text : "");
}
DnCtl* DnCtlBar(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) {
    return new BarCtl(id, l, t, r, b, c);
}
DnCtl* DnCtlPercentBar(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t bar, uint32_t text) {
    return new PercentBarCtl(id, l, t, r, b, bar, text);
}
DnCtl* DnCtlButton(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t face, uint32_t tc,
                   uint32_t flags, const char* text) {
    return new ButtonCtl(id, l, t, r, b, face, tc, flags, text ? text : "");
}
DnCtl* DnCtlOption(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t n, uint32_t f, uint32_t tf,
                   uint32_t flags, const char* text) {
    return new OptionCtl(id, l, t, r, b, n, f, tf, flags, text ? text : "");
}
DnCtl* DnCtlSweep(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t bright, uint32_t low,
                  uint32_t high) {
    return new SweepCtl(id, l, t, r, b, bright, low, high);
}

DnCtl* DnCtlPictureCentred(DnDlg* dlg, int32_t l, int32_t t, int32_t r, int32_t b, const DnPicture* p) {
    const int32_t w = int32_t(p->width), h = int32_t(p->height);
    // The logo in the box 28, 50, 488, 186 lands at 258 - 230 = 28 and 118 - 68 = 50. The lower
    // limit is applied last, so a picture larger than the window starts at 0 and is cut at the
    // right and bottom.
    int32_t x = (l + r) / 2 - w / 2, y = (t + b) / 2 - h / 2;
    x = std::max(std::min(x, int32_t(dlg->width) - w), 0);
    y = std::max(std::min(y, int32_t(dlg->height) - h), 0);
    return DnCtlPicture(x, y, std::min(x + w, int32_t(dlg->width)), std::min(y + h, int32_t(dlg->height)), p);
}

void DnDlgAddBackground(DnDlg* dlg) {
    static const uint32_t kStripes[4] = {DnRgb(115, 115, 115), DnRgb(115, 115, 115), DnRgb(125, 125, 125),
                                         DnRgb(125, 125, 125)};
    DnDlgAdd(dlg, DnCtlFill(0, 0, int32_t(dlg->width), int32_t(dlg->height), kStripes, 4),
             DnCtlPictureCentred(dlg, 28, 50, 488, 186, DnGetPicture(DN_PIC_LOGO)), nullptr);
}

// -- Window --------------------------------------------------------------

DnDlg::~DnDlg() {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) delete *it;
    controls.clear();
}

void DnDlg::RepaintIfDirty() {
    if (!dirty) return;
    // Cleared before the refresh, so a change made while it runs is kept for the next call.
    dirty = false;
    OsWindowRefresh(this);
}

void DnDlg::OnPaint(uint8_t* pixels, uint32_t w) {
    uint32_t ww = 0, hh = 0;
    OsWindowGetSize(this, &ww, &hh);
    // The row length is the width passed in with the buffer; only the height is asked from the
    // window.
    DnCanvas canvas{this, pixels, w, hh};
    Paint(&canvas);
}

void DnDlg::Paint(DnCanvas* canvas) {
    for (DnCtl* c : controls) c->Draw(canvas);
}

DnCtl* DnDlg::TopmostAt(int32_t x, int32_t y) const {
    // Any control can be found here, even a plain one, so a text laid over a button takes its
    // clicks.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if ((*it)->Contains(x, y)) return *it;
    return nullptr;
}

void DnDlg::Activate(DnCtl* ctl) {
    // Read before the loop, which clears the armed bit on all controls including this one. A
    // release elsewhere therefore disarms the pressed control without running its command.
    const bool armed = ctl && (ctl->flags & DN_CTL_ARMED);
    for (DnCtl* c : controls)
        if (c->flags & DN_CTL_ARMED) {
            c->flags &= ~DN_CTL_ARMED;
            dirty = true;
        }
    // Runs last, when the list is no longer being walked, so a handler may change the controls. It
    // must not delete the window, because OnInput still uses it afterwards.
    if (armed) OnCommand(ctl->id);
}

void DnDlg::FocusStep(int direction) {
    DnCtl *firstDefault = nullptr, *firstTab = nullptr, *lastTab = nullptr, *before = nullptr, *after = nullptr;
    DnCtl* focused = nullptr;
    DnCtl* prevTab = nullptr;
    // One pass notes the tab stops around the focused control while clearing the old marks. With
    // stops A, B, C and the focus on B, before is A and after is C.
    for (DnCtl* c : controls) {
        if (c->flags & DN_CTL_FOCUSED) {
            focused = c;
            before = prevTab;
        }
        c->flags &= ~(DN_CTL_FOCUSED | DN_CTL_DEFAULT);
        if (!firstDefault && (c->flags & DN_CTL_MAY_DEFAULT)) firstDefault = c;
        if (c->flags & DN_CTL_TAB_STOP) {
            if (!firstTab) firstTab = c;
            lastTab = c;
            if (focused && c != focused && !after) after = c;
            prevTab = c;
        }
    }
    DnCtl* target = direction == 0 ? focused : direction > 0 ? after : before;
    // Wraps around at the ends: forward from C gives A, back from A gives C. With nothing focused,
    // a direction of 0 or more picks the first stop.
    if (!target) target = direction < 0 ? lastTab : firstTab;
    if (target) {
        target->flags |= DN_CTL_FOCUSED;
        // The default mark follows the focus when that control can be activated; otherwise it
        // falls to the first control that may carry it.
        if (target->flags & DN_CTL_ACTIVATABLE) target->flags |= DN_CTL_DEFAULT;
        else if (firstDefault) firstDefault->flags |= DN_CTL_DEFAULT;
    } else if (firstDefault) {
        firstDefault->flags |= DN_CTL_DEFAULT;
    }
    dirty = true;
}

void DnDlg::OnInput(const OsInputRecord* r) {
    auto find = [this](uint32_t flag) -> DnCtl* {
        for (DnCtl* c : controls)
            if (c->flags & flag) return c;
        return nullptr;
    };
    auto arm = [this](DnCtl* c) {
        if (!c) return;
        c->flags |= DN_CTL_ARMED;
        dirty = true;
    };
    switch (r->kind) {
    case OS_INPUT_KEY_DOWN:
        if (r->a == OS_KEY_SHIFT) {
            shift = true;
            break;
        }
        if (r->a == OS_KEY_ENTER || r->a == OS_KEY_SPACE) {
            // Keys and clicks stop the hover timer, so that it cannot move the focus while they
            // are being handled.
            OsWindowKillTimer(this);
            DnCtl* f = find(DN_CTL_FOCUSED);
            // The key press only arms; the command runs on release. Space works on the focused
            // control alone, while Enter falls back to the default one.
            if (f && (f->flags & DN_CTL_ACTIVATABLE)) arm(f);
            else if (r->a == OS_KEY_ENTER) arm(find(DN_CTL_DEFAULT));
        } else if (r->a == 22 || (r->a >= 28 && r->a <= 31)) {
            OsWindowKillTimer(this);
            // Focus stays put while a control is held down, so the key release still meets the
            // control that was armed.
            if (find(DN_CTL_ARMED)) break;
            // Keys 29 and 31, and 22 with shift held, step back; the others step forward.
            const bool back = (r->a == 22 && shift) || r->a == 29 || r->a == 31;
            FocusStep(back ? -1 : 1);
        }
        break;
    case OS_INPUT_KEY_UP:
        if (r->a == OS_KEY_SHIFT) shift = false;
        else if (r->a == OS_KEY_ENTER || r->a == OS_KEY_SPACE) {
            DnCtl* armed = find(DN_CTL_ARMED);
            Activate(armed && (armed->flags & DN_CTL_ACTIVATABLE) ? armed : nullptr);
        }
        break;
    case OS_INPUT_BUTTON_DOWN:
        OsWindowKillTimer(this);
        arm(TopmostAt(r->x, r->y));
        break;
    case OS_INPUT_BUTTON_UP: {
        DnCtl* c = TopmostAt(r->x, r->y);
        // Activate checks that the control under the pointer is the armed one, so pressing on one
        // button and releasing on another does nothing.
        Activate(c && (c->flags & DN_CTL_ACTIVATABLE) ? c : nullptr);
        break;
    }
    case OS_INPUT_MOUSE_MOVE: {
        DnCtl* c = TopmostAt(r->x, r->y);
        if (c && !(c->flags & DN_CTL_HOVERS)) c = nullptr;
        if (c == hovered) break;
        if (hovered) hovered->flags &= ~DN_CTL_HOVERED;
        hovered = c;
        if (c) {
            c->flags |= DN_CTL_HOVERED;
            // Resting on the control for this long moves the focus to it; leaving earlier stops
            // the timer or starts it anew for the next control.
            OsWindowSetTimer(this, 500);
        } else {
            OsWindowKillTimer(this);
        }
        dirty = true;
        break;
    }
    case OS_INPUT_TIMER:
        // Stopped at once, so one rest of the pointer moves the focus at most once.
        OsWindowKillTimer(this);
        if (hovered && !(hovered->flags & DN_CTL_FOCUSED)) {
            for (DnCtl* c : controls) c->flags &= ~DN_CTL_FOCUSED;
            hovered->flags |= DN_CTL_FOCUSED;
            // Direction 0 keeps the focus just set and works out the default mark again.
            FocusStep(0);
        }
        break;
    case OS_INPUT_DEVICE_CHANGE:
        if (r->a) OnDevice(r->a);
        break;
    default: break;
    }
    RepaintIfDirty();
}

void DnDlgCreate(DnDlg* dlg, const char* title, uint32_t width, uint32_t height, uint32_t style) {
    ASSERT(dlg && title);
    OsWindowCreate(dlg, title, width, height, style);
    // Read back, because layouts are built from the size the window reports and not from the size
    // asked for.
    OsWindowGetSize(dlg, &dlg->width, &dlg->height);
    static const int32_t kHeights[3] = {15, 18, 22};
    // The order of these loops is what DnFontIndex counts on: three styles for each height, plain,
    // bold, underlined.
    for (uint32_t size = 0; size < 3; ++size)
        for (uint32_t style3 = 0; style3 < 3; ++style3)
            dlg->fonts[style3 + 3 * size] = OsWindowAddFont(dlg, kHeights[size], style3 == 1, style3 == 2);
    dlg->dirty = true;
}

void DnDlgAdd(DnDlg* dlg, ...) {
    // The list of controls has to end with a null pointer, which is what stops the reading. The
    // window owns the controls from here on and deletes them.
    va_list args;
    va_start(args, dlg);
    while (DnCtl* c = va_arg(args, DnCtl*)) dlg->controls.push_back(c);
    va_end(args);
    // Gives the new controls a focus and a default mark, keeping the present focus if there is
    // one, and marks the window dirty.
    dlg->FocusStep(0);
}

void DnDlgClearControls(DnDlg* dlg) {
    for (auto it = dlg->controls.rbegin(); it != dlg->controls.rend(); ++it) delete *it;
    dlg->controls.clear();
    // Would otherwise point at a deleted control, which the next mouse move writes to.
    dlg->hovered = nullptr;
    dlg->dirty = true;
}

DnCtl* DnDlgFind(DnDlg* dlg, int32_t id) {
    // The first match wins. Fills, pictures, solids and plain texts all carry id 0, so that id
    // does not single one out.
    for (DnCtl* c : dlg->controls)
        if (c->id == id) return c;
    return nullptr;
}

void DnDlgSetData(DnDlg* dlg, int32_t id, const void* data, uint32_t size) {
    DnCtl* c = DnDlgFind(dlg, id);
    // The id must exist, so a value can be set only after its control was added.
    ASSERT_AT(c, "DnDlg", 0);
    c->SetData(data, size);
    dlg->dirty = true;
}

void DnDlgSetText(DnDlg* dlg, int32_t id, const char* text) {
    DnDlgSetData(dlg, id, text, uint32_t(std::strlen(text) + 1));
}

void DnDlgSetValue(DnDlg* dlg, int32_t id, uint32_t value) { DnDlgSetData(dlg, id, &value, 4); }

void DnDlgDestroy(DnDlg* dlg) {
    // Leaves the list empty, so the destructor that follows finds nothing more to delete.
    DnDlgClearControls(dlg);
    if (dlg->slot != 0xFFFFFFFFu) OsWindowFree(dlg);
}

bool DnDlgHeadless() { return !OsWindowOnDisplay(); }

void DnErrorSetHook(DnErrorHook hook) { s_errorHook = hook; }

void DnErrorBuild(DnDlg* dlg, const char* message) {
    DnDlgAddBackground(dlg);
    // The button lies inside the text's rectangle, so it has to come after the text or TopmostAt
    // would give its clicks to the text. The panel's alpha of 240 lets a little of the background
    // through.
    DnDlgAdd(dlg, DnCtlSolid(32, 158, 480, 294, DnRgb(128, 64, 64, 240)), DnCtlBorder(32, 158, 480, 294, DnRgb(0, 0, 0)),
             DnCtlText(36, 162, 476, 290, DnRgb(255, 255, 255), 0x30, message),
             DnCtlButton(1, 388, 258, 468, 282, DnRgb(212, 208, 200), DnRgb(0, 0, 0), 0, ConstTxtEmbGet(13)), nullptr);
}

void DnErrorShow(const char* message) {
    ASSERT(message);
    // The message also goes to the log and standard error: a headless run
    // and the player's support request both keep it.
    LogMsgA(LOG_LEVEL_ERROR, "%s", message);
    std::fprintf(stderr, "Velmora: %s\n", message);
    // Without a display the call returns here, so nothing waits for a click that cannot come. A
    // hook keeps the dialog alive for a run that presses the button itself.
    if (!s_errorHook && DnDlgHeadless()) return;
    ErrorDlg dlg;
    DnDlgCreate(&dlg, "Velmora", 512, 360, 0);
    DnErrorBuild(&dlg, message);
    dlg.RepaintIfDirty();
    if (s_errorHook) s_errorHook(&dlg);
    // Holds the caller until the button is released, the window is closed or the pump answers 0.
    // The hook may have finished the dialog already, in which case the loop does not start.
    while (!dlg.done && OsWindowGetHandle(&dlg)) {
        if (!OsWindowPump(0)) break;
        dlg.RepaintIfDirty();
        if (!dlg.done) ExeSleep(10);
    }
    DnDlgDestroy(&dlg);
}
