// Fuzz target of the markup engine: the input is a markup text as UTF-16
// little-endian units (cut at the first zero unit). It is laid out three ways
// with a fixed-pitch layout: with images (one loadable image, one that
// failed to load, and a bullet), without an image callback as the collecting
// mode runs it, and in a rectangle too narrow for any character. Every run
// must end, never consume more than it was offered (the engine asserts),
// give an out rectangle that is not reversed, and close every second handle
// it took. Seeds in corpus/ are the tag language's worked examples and the
// limits: nesting, quotation lengths, coordinates, floats and colours.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlTextMlMarkup.h"

using namespace CtlTextMl;

namespace {

struct FuzzMaterial : HandleObject {};

float StyleHeight(uint32_t style) { return style == 1 ? 20.f : float(8 + style % 5); }
float Snap(float v) { return std::ceil(v); }
int32_t FindStyle(const char16_t* name) { return name[0] == u'B' ? 1 : -1; }
bool FileExists(uint32_t id) { return id % 2 == 0; }
HandleRecord* MaterialForFile(uint32_t id) {
    return id % 4 == 0 ? HandleCreate(new FuzzMaterial, "HGrMaterial", 0) : nullptr;
}
const MarkupEnv kEnv{StyleHeight, Snap, FindStyle, FileExists, MaterialForFile};

void TextProc(const MarkupStyle& style, const FrameRect& rect, FramePoint* pen, FrameRect* box, uint32_t* count,
              const char16_t* text, uintptr_t) {
    const float h = style.textStyle == 0xFFFFFFFFu ? 10.f : StyleHeight(style.textStyle);
    uint32_t n = 0;
    float top = rect.top + pen->y;
    *box = {rect.left + pen->x, top - h, rect.left + pen->x, top};
    while (n < *count) {
        if (rect.left + pen->x + 10 > rect.right) {
            if (top - (h + 2) - h < rect.bottom || pen->x == 0) break;
            pen->y -= h + 2;
            pen->x = 0;
            top = rect.top + pen->y;
            box->bottom = top - h;
            continue;
        }
        if (text[n] != u'\n') pen->x += 10;
        if (rect.left + pen->x > box->right) box->right = rect.left + pen->x;
        ++n;
    }
    *count = n;
}

void ImageProc(const MarkupStyle&, HandleRecord* material, FramePoint pos, FrameSize size, const float art[2],
               const float view[2], const float viewSize[2], uintptr_t) {
    if (!material || !(size.width > 0) || !(size.height > 0) || std::isnan(pos.x) || std::isnan(pos.y) ||
        !(art[0] > 0) || std::isnan(view[0]) || !(viewSize[0] > 0))
        std::abort();
}

void LogSinkDrop(int32_t, const char16_t*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static bool once = [] {
        LogAddSink(LogSinkDrop);
        return true;
    }();
    (void)once;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | data[i + 1] << 8);
        if (!c) break;
        text.push_back(c);
    }
    const uint32_t live = HandleLiveCount();
    HandleRecord* images[2] = {HandleCreate(new FuzzMaterial, "HGrMaterial", 0), nullptr};
    const float art[2] = {16, 16}, pos[2] = {0, 0}, view[2] = {16, 16}, offset[2] = {0, 3};
    MarkupSetBullet(HandleCreate(new FuzzMaterial, "HGrMaterial", 0), art, pos, view, offset);
    const MarkupStyle base{0, 0xFF64BEEBu, 256, 0xFF78D2FFu, 0, 0, 0xFFFFFFFFu, 0, 0};
    const FrameRect rects[3] = {{0, 0, 300, 400}, {0, 0, 300, 400}, {0, 0, 5, 400}};
    for (int mode = 0; mode < 3; ++mode) {
        FrameRect out{};
        MarkupInput in{};
        in.base          = &base;
        in.rect          = rects[mode];
        in.fontHeight    = 10;
        in.outRect       = &out;
        in.text          = text.c_str();
        in.materials     = images;
        in.materialCount = 2;
        in.image         = mode == 1 ? nullptr : ImageProc;
        in.textProc      = TextProc;
        in.env           = &kEnv;
        Markup(in);
        if (out.right < out.left || out.top < out.bottom) std::abort();
    }
    MarkupSetBullet(nullptr, nullptr, nullptr, nullptr, nullptr);
    HandleClose(images[0]);
    if (HandleLiveCount() != live) std::abort();
    return 0;
}
