// The performance display's records and the routines both back ends share
// (see the header); the Direct3D 8 handlers are in DxPerfHudDx8.cpp.
#include "Engine/Dx/DxPerfHud.h"

#include <cmath>
#include <cstdio>

#include "Base/rtl/Log.h"
#include "Engine/Dx/DxPerfText.h"
#include "Platform/Gfx/GfxCore.h"

namespace {

constexpr float kLine = float(DX_PERF_TEXT_LINE);

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void ReleaseTexture(GfxTexture*& t) {
    if (t) t->Release();
    t = nullptr;
}

DxPerfLineVertex Line(float x, float y, uint32_t colour) { return {x, y, 0.0f, 1.0f, colour}; }

void AddSegment(std::vector<DxPerfLineVertex>* lines, float x0, float y0, float x1, float y1, uint32_t colour) {
    lines->push_back(Line(x0, y0, colour));
    lines->push_back(Line(x1, y1, colour));
}

// Height of one text line in texture coordinates. It divides by the real texture height, not by
// the line count, so the lines still match if the texture is taller than its text.
float LineHeight(uint32_t lineCount) { return kLine / float(DxPerfTextHeight(lineCount)); }

// The ten scale labels: value i of ten steps across the range, without
// decimals when the range is a multiple of ten.
GfxTexture* MakeLabels(const DxPerfHudPanel* p, DxPerfTextMaker maker, void* context) {
    // Each label has room for 16 characters and a terminator; snprintf cuts longer numbers to
    // that, which keeps the widening loop inside its row.
    char16_t text[10][17];
    const char16_t* lines[10];
    const float range = p->maxValue - p->minValue;
    // A range of 100 gives whole labels 10, 20 and so on; a range of 25 leaves a remainder of 5
    // and gives 2.50, 5.00 and so on.
    const char* format = std::fmod(range, 10.0f) < 0.01f ? "%0.0f" : "%0.2f";
    for (uint32_t i = 1; i <= 10; ++i) {
        char narrow[17];
        snprintf(narrow, sizeof narrow, format, double(p->minValue + range * (float(i) * 0.1f)));
        size_t k = 0;
        for (; narrow[k]; ++k) text[i - 1][k] = char16_t(uint8_t(narrow[k]));
        text[i - 1][k] = 0;
        lines[i - 1] = text[i - 1];
    }
    return maker(context, 10, lines);
}

}  // namespace

// ------------------------------------------------------------ shared routines

void PerfHudInit(DxPerfHud* hud, void* device) {
    hud->page = 0;
    hud->device = device;
    // Entry 0 stays null because page 0 means that no graph is shown; real graph ids start at 1.
    hud->panels.assign(1, nullptr);
    hud->panels.reserve(64);
    hud->visible = 1;
}

void PerfHudSetVisible(DxPerfHud* hud, uint32_t visible) { hud->visible = visible ? 1 : 0; }

// Walks the list as a ring for at most one full turn, testing the starting entry last. With panels
// at 1 and 3 in a list of four, forwards from 3 passes the null entry 0 and stops at 1. When no
// panel is found the page stays as it was.
void DxPerfHudStep(DxPerfHud* hud, bool backwards) {
    const uint32_t n = uint32_t(hud->panels.size());
    if (n == 0) return;
    const uint32_t start = hud->page < n ? hud->page : 0;
    uint32_t a = start;
    for (;;) {
        a = backwards ? (a == 0 ? n - 1 : a - 1) : (a + 1) % n;
        if (hud->panels[a]) {
            hud->page = a;
            return;
        }
        if (a == start) return;
    }
}

void PerfHudReleaseGraph(DxPerfHud* hud, uint32_t graphId) {
    if (graphId >= hud->panels.size() || !hud->panels[graphId]) return;
    DxPerfPanelDestroy(hud->panels[graphId]);
    // The entry must be null before the step below, or the step could come back round to the
    // destroyed panel. The list keeps its length because the index is the graph id.
    hud->panels[graphId] = nullptr;
    if (hud->page == graphId) DxPerfHudStep(hud, false);
}

void PerfHudOnKey(DxPerfHud* hud, uint32_t character, const DdiCallbackTable* callbacks) {
    const uint32_t c = character & 0xFF;
    uint32_t bit;
    if (c >= '0' && c <= '9') bit = c - '0';
    else if (c >= 'a' && c <= 'z') bit = c - 'a' + 10;
    else return;
    // '0' to '9' are bits 0 to 9 and 'a' to 'v' bits 10 to 31; 'w' would be 32 and wraps to bit 0,
    // which keeps the shift below within range.
    bit %= 32;
    if (hud->page >= hud->panels.size() || !hud->panels[hud->page]) return;
    DxPerfHudPanel* p = hud->panels[hud->page];
    p->toggleMask ^= 1u << bit;
    // Makes the next DxPerfPanelPrepare rebuild the check marks; the size is unchanged, so the
    // sample curves survive.
    p->dirty = 1;
    if (callbacks && callbacks->PerfGraphSetValue) callbacks->PerfGraphSetValue(p->graphId, int32_t(p->toggleMask));
}

void PerfHudAddTextQuad(std::vector<DxPerfTextVertex>* quads, float x, float y, uint32_t line, float lineHeight,
                        uint32_t colour) {
    const float w = float(DX_PERF_TEXT_WIDTH), v0 = float(line) * lineHeight, v1 = float(line + 1) * lineHeight;
    const DxPerfTextVertex tl{x, y, 0, 1, colour, 0, v0}, tr{x + w, y, 0, 1, colour, 1, v0};
    const DxPerfTextVertex bl{x, y + kLine, 0, 1, colour, 0, v1}, br{x + w, y + kLine, 0, 1, colour, 1, v1};
    // Two triangles with the same winding that share the tr-bl diagonal.
    quads->insert(quads->end(), {tl, tr, bl, tr, br, bl});
}

void PerfHudAddOutline(std::vector<DxPerfLineVertex>* lines, const DxPerfRect& r, uint32_t colour) {
    AddSegment(lines, r.left, r.top, r.left, r.bottom, colour);
    AddSegment(lines, r.left, r.bottom, r.right, r.bottom, colour);
    AddSegment(lines, r.right, r.bottom, r.right, r.top, colour);
    AddSegment(lines, r.right, r.top, r.left, r.top, colour);
}

// A short stroke runs down to a point a third of the way across, then a long one up to the right.
// For a box from 0 to 15 both ways: (1, 7.5), (5, 13), (14, 1).
void PerfHudAddTick(std::vector<DxPerfLineVertex>* lines, const DxPerfRect& b, uint32_t colour) {
    const float midX = b.left + (b.right - b.left) / 3.0f;
    AddSegment(lines, b.left + 1, (b.top + b.bottom) / 2.0f, midX, b.bottom - 2, colour);
    AddSegment(lines, midX, b.bottom - 2, b.right - 1, b.top + 1, colour);
}

// Overwrites one point per series at the sweep position; x was fixed by the layout, so only y
// changes. The samples array must hold at least seriesCount floats.
void DxPerfPanelAddSamples(DxPerfHudPanel* p, const float* samples) {
    if (p->series.empty() || p->series[0].empty()) return;  // before the first layout
    const size_t n = p->series[0].size();
    // A smaller window may have shortened the series since the last call.
    if (p->sampleIndex >= n) p->sampleIndex = 0;
    for (uint32_t i = 0; i < p->seriesCount && i < p->series.size(); ++i) {
        float d = (samples[i] - p->minValue) / (p->maxValue - p->minValue);
        // Equal limits can give 0 / 0. NaN fails both comparisons of the clamp below and would
        // otherwise reach the vertex.
        if (std::isnan(d)) d = 1.0f;  // shown on the top edge
        d = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
        if (p->sampleIndex < p->series[i].size())
            p->series[i][p->sampleIndex].y = p->plot.top + (p->plot.bottom - p->plot.top) * (1.0f - d);
    }
    // Advances once for all series, so they stay in step.
    if (++p->sampleIndex >= n) p->sampleIndex = 0;
}

void DxPerfPanelTitles(DxPerfHudPanel* p, const DxPerfRect& plot, const DxPerfRect& legend, const DxPerfRect& toggles) {
    const float h = LineHeight(3);
    // The title texture has three fixed lines: title, legend, toggles. Each is placed one text
    // line above its box, and an all-zero toggles rectangle means the graph has no toggles.
    p->titleQuads.clear();
    PerfHudAddTextQuad(&p->titleQuads, std::floor(plot.left) + 1, std::floor(plot.top) - kLine, 0, h, DX_PERF_WHITE);
    PerfHudAddTextQuad(&p->titleQuads, std::floor(legend.left) + 1, std::floor(legend.top) - kLine, 1, h,
                       DX_PERF_WHITE);
    if (toggles.left != 0 || toggles.bottom != 0 || toggles.right != 0 || toggles.top != 0)
        PerfHudAddTextQuad(&p->titleQuads, std::floor(toggles.left) + 1, std::floor(toggles.top) - kLine, 2, h,
                           DX_PERF_WHITE);
}

// The panel owns its four textures. Callers must clear their own pointer to it afterwards.
void DxPerfPanelDestroy(DxPerfHudPanel* p) {
    if (!p) return;
    ReleaseTexture(p->titleTexture);
    ReleaseTexture(p->labelTexture);
    ReleaseTexture(p->legendTexture);
    ReleaseTexture(p->toggleTexture);
    delete p;
}

void DxPerfHudDestroyPanels(DxPerfHud* hud) {
    for (DxPerfHudPanel*& p : hud->panels) {
        DxPerfPanelDestroy(p);
        p = nullptr;
    }
    // Drops entry 0 as well. Stepping and DxPerfHudCurrent accept the empty list, and new samples
    // grow it again.
    hud->panels.clear();
}

bool DxPerfHudAddSamples(DxPerfHud* hud, const DdiCallbackTable* cb, uint32_t deviceId, uint32_t graphId,
                         const float* samples, DxPerfTextMaker maker, void* makerContext) {
    if (graphId < hud->panels.size() && hud->panels[graphId]) {
        DxPerfPanelAddSamples(hud->panels[graphId], samples);
        return true;
    }
    if (graphId == 0 || !cb || !cb->PerfGraphGetData) return false;
    // The engine describes the graph before the panel list grows for it, so
    // an id it does not know costs nothing.
    const char16_t*        name = nullptr;
    uint32_t               seriesCount = 0, toggleCount = 0;
    const char16_t* const* seriesLabels = nullptr;
    const uint32_t*        colours = nullptr;
    float                  range[2] = {0, 0};
    const char16_t* const* toggleLabels = nullptr;
    int32_t                selected = 0;
    cb->PerfGraphGetData(graphId, &name, &seriesCount, &seriesLabels, &colours, range, &toggleCount, &toggleLabels,
                         &selected);
    // A count still at zero means the engine filled in nothing for this id; it is refused without
    // a log line.
    if (seriesCount == 0) return false;
    if (seriesCount > DX_PERF_MAX_SERIES || toggleCount > DX_PERF_MAX_TOGGLES || !seriesLabels || !colours ||
        (toggleCount && !toggleLabels)) {
        LogMsgA(LOG_LEVEL_ERROR, "Performance graph %u refused: %u series, %u toggles%s", graphId, seriesCount,
                toggleCount, (!seriesLabels || !colours || (toggleCount && !toggleLabels)) ? ", labels missing" : "");
        return false;
    }
    if (hud->panels.size() <= graphId) hud->panels.resize(size_t(graphId) + 1, nullptr);
    auto* p = new DxPerfHudPanel;
    p->graphId = graphId;
    // The colours are copied because later layouts read them after the engine's pointers may have
    // gone.
    p->seriesColours.assign(colours, colours + seriesCount);
    p->seriesCount = seriesCount;
    p->toggleCount = toggleCount;
    p->toggleMask = uint32_t(selected);
    p->minValue = range[0];
    p->maxValue = range[1];
    p->legendTexture = maker(makerContext, seriesCount, seriesLabels);
    if (toggleCount) p->toggleTexture = maker(makerContext, toggleCount, toggleLabels);
    const char16_t* titles[3] = {name ? name : u"", u"Legend", u"Toggles"};
    p->titleTexture = maker(makerContext, 3, titles);
    p->series.resize(seriesCount);
    hud->panels[graphId] = p;
    if (cb->IdSetLoaded) cb->IdSetLoaded(deviceId, 7, graphId);
    // The new panel's series are still empty until its first layout, so these first samples are
    // dropped, though the call reports success.
    DxPerfPanelAddSamples(p, samples);
    return true;
}

bool DxPerfPanelPrepare(DxPerfHudPanel* p, uint32_t w, uint32_t h, DxPerfTextMaker maker, void* makerContext) {
    // 192 pixels of the width go to the scale and the boxes. 194 leaves room for one sample and
    // keeps the unsigned subtractions below from wrapping.
    if (w < 194 || h == 0) return false;
    if (w == p->width && h == p->height && !p->dirty) return true;
    // Has to be worked out before the new size is stored.
    const bool resized = w != p->width || h != p->height;
    p->width = w;
    p->height = h;
    p->dirty = 0;
    // A back buffer of 640 x 480 gives a plot from y 96 to 384 and x 4 to 452, with 224 samples
    // two pixels apart.
    const uint32_t plotHeight = h * 60 / 100, topPx = (h - plotHeight) / 2;
    const float top = float(topPx), bottom = float(topPx + plotHeight), left = 4, right = float(w - 192 + 4);
    p->plot = {left, bottom, right, top};
    if (resized) {
        // A new size starts every series again along the bottom edge.
        const uint32_t count = (w - 192) / 2;
        for (uint32_t i = 0; i < p->series.size(); ++i) {
            p->series[i].resize(count);
            for (uint32_t k = 0; k < count; ++k) p->series[i][k] = Line(left + 2.0f * float(k), bottom, p->seriesColours[i]);
        }
    }
    // Outlines, grid and check marks share this list, so a flipped toggle rebuilds it whole.
    p->lines.clear();
    PerfHudAddOutline(&p->lines, p->plot, DX_PERF_WHITE);
    for (uint32_t i = 1; i <= 9; ++i) {
        const float y = top + float(i) * (bottom - top) * 0.1f;
        AddSegment(&p->lines, left + 1, y, right, y, DX_PERF_GRID);
    }
    // The scale: ten labels up the right edge, the top one the maximum.
    if (!p->labelsMade) {
        p->labelTexture = MakeLabels(p, maker, makerContext);
        p->labelsMade = 1;
    }
    p->labelQuads.clear();
    for (uint32_t a = 0; a < 10; ++a) {
        const float y = std::floor(top + float(a) * 0.1f * (bottom - top));
        // Label 9 is the maximum and goes at the top; label 0, one step above the minimum, sits a
        // tenth above the bottom. The minimum itself has no label.
        PerfHudAddTextQuad(&p->labelQuads, std::floor(right) + 1, y - 8, 9 - a, LineHeight(10), DX_PERF_WHITE);
    }
    const float boxLeft = float(w) - 124, boxRight = boxLeft + 120;
    const DxPerfRect legend = {boxLeft, top + kLine * float(p->seriesCount), boxRight, top};
    PerfHudAddOutline(&p->lines, legend, DX_PERF_WHITE);
    p->legendQuads.clear();
    for (uint32_t i = 0; i < p->seriesCount; ++i)
        PerfHudAddTextQuad(&p->legendQuads, std::floor(legend.left) + 2, std::floor(legend.top) + kLine * float(i), i,
                           LineHeight(p->seriesCount), p->seriesColours[i]);
    DxPerfRect toggles = {0, 0, 0, 0};
    p->toggleQuads.clear();
    if (p->toggleCount) {
        const float tTop = legend.bottom + 20;
        toggles = {boxLeft, tTop + 20.0f * float(p->toggleCount), boxRight, tTop};
        PerfHudAddOutline(&p->lines, toggles, DX_PERF_WHITE);
        for (uint32_t i = 0; i < p->toggleCount; ++i) {
            const float    y = std::floor(tTop) + 2 + 20.0f * float(i);
            const DxPerfRect box = {boxLeft + 2, y + 16, boxLeft + 18, y};
            PerfHudAddOutline(&p->lines, box, DX_PERF_WHITE);
            // Row i shows bit i of the mask, the bit PerfHudOnKey flips, so key '0' belongs to the
            // first row.
            const bool on = (p->toggleMask >> i) & 1;
            if (on) PerfHudAddTick(&p->lines, box, DX_PERF_WHITE);
            PerfHudAddTextQuad(&p->toggleQuads, std::floor(boxLeft) + 20, y, i, LineHeight(p->toggleCount),
                               on ? DX_PERF_WHITE : DX_PERF_TOGGLE_OFF);
        }
    }
    // Comes last because it needs the legend and toggle boxes laid out above.
    DxPerfPanelTitles(p, p->plot, legend, toggles);
    return true;
}

DxPerfHudPanel* DxPerfHudCurrent(DxPerfHud* hud) {
    if (!hud->visible) return nullptr;
    // Also when the shown graph was released and no other was there then.
    if (hud->page == 0 || hud->page >= hud->panels.size() || !hud->panels[hud->page]) DxPerfHudStep(hud, false);
    if (hud->page == 0 || hud->page >= hud->panels.size()) return nullptr;
    // Can still be null: when no graph is left, the step leaves the page on the released entry.
    return hud->panels[hud->page];
}

const float* DxPerfGraphSamples(const DdiCommand* cmd, uint32_t* graphId) {
    // The size is checked before the cast, since a shorter record would be read past its end.
    // graphId is written only on success.
    if (cmd->size < sizeof(DdiCmdPerfGraph)) {
        LogMsgA(LOG_LEVEL_ERROR, "Performance graph record of %u bytes refused", cmd->size);
        return nullptr;
    }
    const auto* c = reinterpret_cast<const DdiCmdPerfGraph*>(cmd);
    if (!DdiAddrKnown(c->samples)) {
        LogMsgA(LOG_LEVEL_ERROR, "Performance graph %u: record without samples refused", c->graphId);
        return nullptr;
    }
    *graphId = c->graphId;
    return DdiAddrAs<const float>(c->samples);
}
