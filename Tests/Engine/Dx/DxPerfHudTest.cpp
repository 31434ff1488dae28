// The performance display's shared records without a device: the engine's
// graph descriptions, the sample sweep and its scaling, the layout of plot,
// scale, legend and toggles, paging, keys, releases, and the refusal of
// descriptions and records the display cannot trust. Then the Direct3D 8
// display through the entry: opcode 14 by device state, the device calls of
// a present (call log), its text textures, release kind 7, the window keys,
// and the picture across a device loss on the headless OpenGL execution.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPerfText.h"
#include "Engine/Dx/DxShadDevice.h"
#include "Engine/Dx/DxStage.h"
#include "Engine/Dx/DxWindow.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

namespace {

// Tests the performance display first on its own, then through the device entry. A test fills
// g_graphs, GetData hands those descriptions to the display, and the other callbacks and Maker
// note what comes back in g_setValues, g_loaded and g_texts. The first sample of a graph creates
// its panel, and the layout then builds the vertices and the series storage. Samples count from
// there on, so tests sample, lay out and sample again. The device fixtures reach the same display
// with command records and Present, and judge it by call log and pixels.
struct Graph {
    std::u16string              name = u"Frame";
    std::vector<const char16_t*> series = {u"raw", u"smooth"};
    std::vector<uint32_t>       colours = {0xFFFF0000, 0xFF00FF00};
    float                       range[2] = {0, 100};
    std::vector<const char16_t*> toggles = {u"vsync", u"cap"};
    // The bits are the toggles' initial states; -1 sets them all, 0b101 turns on toggles 0 and 2.
    int32_t                     selected = -1;
    // Makes GetData report a series count together with a null label array, a description the
    // display has to refuse.
    bool                        dropLabels = false;
};
// GetData returns pointers into these entries. A map keeps its nodes in place when others are
// added, so the pointers hold until the entry itself is replaced or cleared.
std::map<uint32_t, Graph>                   g_graphs;
std::vector<std::pair<uint32_t, int32_t>>   g_setValues;
std::vector<std::pair<uint32_t, uint32_t>>  g_loaded;  // kind, id
std::vector<std::vector<std::u16string>>    g_texts;   // every text texture asked for

void GetData(uint32_t id, const char16_t** name, uint32_t* seriesCount, const char16_t* const** labels,
             const uint32_t** colours, float* range, uint32_t* toggleCount, const char16_t* const** toggles,
             int32_t* selected) {
    auto it = g_graphs.find(id);
    // An unknown id gets zero counts and nothing else; the remaining outputs stay as the caller
    // set them.
    if (it == g_graphs.end()) {
        *seriesCount = 0;
        *toggleCount = 0;
        return;
    }
    Graph& g = it->second;
    *name = g.name.c_str();
    *seriesCount = uint32_t(g.series.size());
    *labels = g.dropLabels ? nullptr : g.series.data();
    *colours = g.colours.data();
    range[0] = g.range[0];
    range[1] = g.range[1];
    *toggleCount = uint32_t(g.toggles.size());
    *toggles = g.toggles.data();
    *selected = g.selected;
}
void SetValue(uint32_t id, int32_t v) { g_setValues.push_back({id, v}); }
// The first argument is dropped, so a test compares just the kind and the id, such as {7, 5} for
// graph 5.
void Loaded(uint32_t, uint32_t kind, uint32_t id) { g_loaded.push_back({kind, id}); }

// Copies the lines, because the pointers belong to the caller. It returns null, so the core tests
// lay panels out without textures and check the requested strings instead.
GfxTexture* Maker(void*, uint32_t n, const char16_t* const* lines) {
    std::vector<std::u16string> t;
    for (uint32_t i = 0; i < n; ++i) t.push_back(lines[i]);
    g_texts.push_back(t);
    return nullptr;
}

class DxPerfHudCore : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorders are globals and outlive a test, so each one has to start from empty lists.
        g_graphs.clear();
        g_setValues.clear();
        g_loaded.clear();
        g_texts.clear();
        cb.PerfGraphGetData = GetData;
        cb.PerfGraphSetValue = SetValue;
        cb.IdSetLoaded = Loaded;
        PerfHudInit(&hud, nullptr);
    }
    void TearDown() override { DxPerfHudDestroyPanels(&hud); }
    bool Sample(uint32_t id, std::vector<float> values) {
        // Pads the values with zeros to 32, the largest series count a description may have, so
        // that reading one value per series stays inside the vector.
        values.resize(32, 0.0f);
        return DxPerfHudAddSamples(&hud, &cb, 3, id, values.data(), Maker, nullptr);
    }
    // Gives null both for an id past the end of the list and for a slot that holds no panel.
    DxPerfHudPanel* Panel(uint32_t id) { return id < hud.panels.size() ? hud.panels[id] : nullptr; }
    // Lays the panel out with the recording Maker. A failure is reported but does not end the
    // test, and the pointer is returned even if it is null.
    DxPerfHudPanel* Laid(uint32_t id, uint32_t w = 1024, uint32_t h = 768) {
        DxPerfHudPanel* p = Panel(id);
        EXPECT_TRUE(p && DxPerfPanelPrepare(p, w, h, Maker, nullptr));
        return p;
    }

    DdiCallbackTable cb{};
    DxPerfHud        hud;
};

float Y(const DxPerfHudPanel* p, uint32_t series, uint32_t k) { return p->series[series][k].y; }

TEST_F(DxPerfHudCore, FirstSamplesAskTheEngineOnceAndAreDroppedBeforeTheLayout) {
    g_graphs[5] = Graph{};
    ASSERT_TRUE(Sample(5, {50, 50}));
    DxPerfHudPanel* p = Panel(5);
    ASSERT_NE(p, nullptr);
    // The list is indexed by graph id, so id 5 needs six slots.
    EXPECT_EQ(hud.panels.size(), 6u);
    EXPECT_EQ(g_loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 5}}));
    EXPECT_EQ(p->toggleMask, 0xFFFFFFFFu);  // the engine's -1: every toggle on
    // Series names, toggle names and the headings; the scale waits for the layout.
    ASSERT_EQ(g_texts.size(), 3u);
    EXPECT_EQ(g_texts[0], (std::vector<std::u16string>{u"raw", u"smooth"}));
    EXPECT_EQ(g_texts[1], (std::vector<std::u16string>{u"vsync", u"cap"}));
    EXPECT_EQ(g_texts[2], (std::vector<std::u16string>{u"Frame", u"Legend", u"Toggles"}));
    EXPECT_TRUE(p->series[0].empty());
    // The second sample finds the panel and must not announce it again. It has no effect on the
    // series, which stay empty until the layout sizes them.
    ASSERT_TRUE(Sample(5, {50, 50}));
    EXPECT_EQ(g_loaded.size(), 1u);
    EXPECT_EQ(p->sampleIndex, 0u);  // still nothing to write into
    Laid(5);
    // The fourth text request is the scale, made by the layout.
    EXPECT_EQ(g_texts.size(), 4u);
    ASSERT_TRUE(Sample(5, {50, 50}));
    EXPECT_EQ(p->sampleIndex, 1u);
}

TEST_F(DxPerfHudCore, LayoutOfATenTwentyFourBySevenSixtyEightBackBuffer) {
    g_graphs[1] = Graph{};
    g_graphs[1].toggles = {u"a", u"b", u"c"};
    g_graphs[1].selected = 0b101;
    ASSERT_TRUE(Sample(1, {}));
    DxPerfHudPanel* p = Laid(1);
    EXPECT_EQ(p->plot.left, 4.0f);
    // The plot ends 188 left of the buffer's edge: 1024 - 188 = 836. Vertically it runs from about
    // a fifth to four fifths of the height, 153.6 and 614.4 rounded to 154 and 614.
    EXPECT_EQ(p->plot.right, 836.0f);
    EXPECT_EQ(p->plot.top, 154.0f);
    EXPECT_EQ(p->plot.bottom, 614.0f);
    ASSERT_EQ(p->series.size(), 2u);
    // One vertex for every two pixels of plot width: (836 - 4) / 2 = 416. Vertex 415 therefore
    // sits at 4 + 2 x 415 = 834.
    ASSERT_EQ(p->series[1].size(), 416u);
    EXPECT_EQ(p->series[1][415].x, 4.0f + 830.0f);
    EXPECT_EQ(p->series[1][7].y, 614.0f);
    EXPECT_EQ(p->series[1][7].colour, 0xFF00FF00u);
    // Lines: plot outline, nine grid lines, legend outline, toggles outline,
    // three boxes and the ticks of toggles 0 and 2.
    ASSERT_EQ(p->lines.size(), 8u + 18 + 8 + 8 + 3 * 8 + 2 * 4);
    EXPECT_EQ(p->lines[8].colour, DX_PERF_GRID);
    EXPECT_EQ(p->lines[8].x, 5.0f);
    // The plot is 460 high, so ten steps of 46 leave nine grid lines between its edges.
    EXPECT_FLOAT_EQ(p->lines[8].y, 154.0f + 46.0f);
    // Index 26 follows the 8 vertices of the plot outline and the 18 of the grid. The order of the
    // outlines in the list is fixed by these indices.
    const DxPerfLineVertex& legendCorner = p->lines[26];  // legend outline: left edge from the top
    EXPECT_EQ(legendCorner.x, 900.0f);
    EXPECT_EQ(legendCorner.y, 154.0f);
    EXPECT_EQ(p->lines[27].y, 154.0f + 32.0f);  // two series
    EXPECT_EQ(p->lines[29].x, 1020.0f);          // its bottom edge's end
    // Scale: line 9 (the maximum) at the plot's top, none at the bottom.
    ASSERT_EQ(p->labelQuads.size(), 60u);
    // A label is centred on its line: 8 above 154 gives 146. Each quad has 6 vertices, so 60
    // vertices are ten labels.
    EXPECT_EQ(p->labelQuads[0].x, 837.0f);
    EXPECT_EQ(p->labelQuads[0].y, 146.0f);
    EXPECT_FLOAT_EQ(p->labelQuads[0].v, 9.0f / 16.0f);
    EXPECT_EQ(p->labelQuads[54].y, 560.0f);  // floor(154 + 0.9 x 460) - 8
    EXPECT_FLOAT_EQ(p->labelQuads[54].v, 0.0f);
    // Legend names in the series colours.
    ASSERT_EQ(p->legendQuads.size(), 12u);
    EXPECT_EQ(p->legendQuads[6].x, 902.0f);
    EXPECT_EQ(p->legendQuads[6].y, 170.0f);
    EXPECT_EQ(p->legendQuads[6].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(p->legendQuads[6].v, 0.5f);  // 2 lines: texture 32 high
    // Toggles: box from legend bottom + 20, names white when on.
    ASSERT_EQ(p->toggleQuads.size(), 18u);
    EXPECT_EQ(p->toggleQuads[0].x, 920.0f);
    // The first two terms reach the legend's bottom edge at 186. The gap of 20 gives the box top
    // at 206, and the names begin 2 below it at 208, one every 20.
    EXPECT_EQ(p->toggleQuads[0].y, 154.0f + 32 + 20 + 2);
    EXPECT_EQ(p->toggleQuads[6].y, 154.0f + 32 + 20 + 22);
    EXPECT_EQ(p->toggleQuads[0].colour, DX_PERF_WHITE);
    EXPECT_EQ(p->toggleQuads[6].colour, DX_PERF_TOGGLE_OFF);
    EXPECT_EQ(p->toggleQuads[12].colour, DX_PERF_WHITE);
    // Headings above the plot, the legend and the toggles.
    ASSERT_EQ(p->titleQuads.size(), 18u);
    EXPECT_EQ(p->titleQuads[0].x, 5.0f);
    EXPECT_EQ(p->titleQuads[0].y, 138.0f);
    EXPECT_EQ(p->titleQuads[6].x, 901.0f);
    EXPECT_EQ(p->titleQuads[12].y, 154.0f + 32 + 20 - 16);
    EXPECT_FLOAT_EQ(p->titleQuads[12].v, 0.5f);
    EXPECT_FLOAT_EQ(p->titleQuads[17].v, 0.75f);  // three lines: texture 64 high
}

TEST_F(DxPerfHudCore, LegendOfFiveSeriesAndAGraphWithoutToggles) {
    Graph g;
    g.series = {u"a", u"b", u"c", u"d", u"e"};
    g.colours = {1, 2, 3, 4, 5};
    g.toggles.clear();
    g_graphs[2] = g;
    ASSERT_TRUE(Sample(2, {}));
    // Five lines need 80 rows, and the height goes up to the next power of two, 128. One line then
    // covers 16 / 128 = 0.125 of the texture.
    EXPECT_EQ(DxPerfTextHeight(5), 128u);
    DxPerfHudPanel* p = Laid(2);
    EXPECT_EQ(p->toggleTexture, nullptr);
    EXPECT_TRUE(p->toggleQuads.empty());
    EXPECT_EQ(g_texts.size(), 3u);  // series, headings, scale: no toggle names
    ASSERT_EQ(p->legendQuads.size(), 30u);
    // Vertex 4 of a quad lies on its lower edge and vertex 0 on its upper one, so the fifth name
    // spans 0.5 to 0.625.
    EXPECT_FLOAT_EQ(p->legendQuads[4 * 6 + 4].v, 5 * 0.125f);
    EXPECT_FLOAT_EQ(p->legendQuads[4 * 6].v, 4 * 0.125f);
    EXPECT_EQ(p->titleQuads.size(), 12u);  // no "Toggles" heading
    EXPECT_EQ(p->lines.size(), 8u + 18 + 8);
}

TEST_F(DxPerfHudCore, ScaleLabelsTakeDecimalsUnlessTheRangeIsAMultipleOfTen) {
    struct Case {
        float lo, hi;
        std::u16string first, last;
    };
    // Label k is lo + (k + 1) x (hi - lo) / 10. For 5 to 25 the step is 2 and the first label 7;
    // for 0 to 25 it is 2.5, which needs the decimals. The width of the range decides this, not
    // its ends.
    const Case cases[] = {{0, 100, u"10", u"100"}, {0, 1, u"0.10", u"1.00"}, {5, 25, u"7", u"25"},
                          {0, 25, u"2.50", u"25.00"}, {-50, 50, u"-40", u"50"}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        Graph g;
        g.range[0] = c.lo;
        g.range[1] = c.hi;
        g_graphs[id] = g;
        ASSERT_TRUE(Sample(id, {}));
        // Drops the names and headings requested by the first sample, leaving the scale as the one
        // request to count.
        g_texts.clear();
        Laid(id);
        ASSERT_EQ(g_texts.size(), 1u);
        ASSERT_EQ(g_texts[0].size(), 10u);
        EXPECT_EQ(g_texts[0][0], c.first) << c.lo << ".." << c.hi;
        EXPECT_EQ(g_texts[0][9], c.last) << c.lo << ".." << c.hi;
        Laid(id, 800, 600);  // made once per graph
        EXPECT_EQ(g_texts.size(), 1u);
        ++id;
    }
}

TEST_F(DxPerfHudCore, SamplesSweepAcrossThePlotBetweenItsEdges) {
    g_graphs[1] = Graph{};
    ASSERT_TRUE(Sample(1, {}));
    // A width of 200 puts the plot's right edge at 12, and (12 - 4) / 2 = 4 vertices, few enough
    // for the seven samples to wrap.
    DxPerfHudPanel* p = Laid(1, 200, 100);  // 4 vertices, plot y 20..80
    ASSERT_EQ(p->series[0].size(), 4u);
    struct Case {
        float value, y;
    };
    // A value maps to 80 - 60 x value / 100, so 25 gives 65. Values outside the range stop at the
    // plot's edges, and NaN is expected at the top like infinity.
    const Case cases[] = {{0, 80}, {100, 20}, {-5, 80}, {1e9f, 20}, {NAN, 20}, {25, 65}, {INFINITY, 20}};
    uint32_t k = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(Sample(1, {c.value, 50}));
        EXPECT_FLOAT_EQ(Y(p, 0, k), c.y) << c.value;
        EXPECT_FLOAT_EQ(Y(p, 1, k), 50.0f);
        // Seven samples over four positions end at position 3. Position 0 holds the fifth sample,
        // 1 the sixth and 2 the seventh, while 3 still holds the fourth.
        k = (k + 1) % 4;
        EXPECT_EQ(p->sampleIndex, k);
    }
    // Old values stay until the position comes round again.
    EXPECT_FLOAT_EQ(Y(p, 0, 1), 65.0f);
    EXPECT_FLOAT_EQ(Y(p, 0, 3), 20.0f);
    EXPECT_FLOAT_EQ(Y(p, 0, 0), 20.0f);  // the NaN overwrote the first sample
    // A new size starts every series along the bottom edge; a toggle alone
    // keeps the history.
    PerfHudOnKey(&hud, '1', &cb);
    // Points the next key at graph 1. The layout after it has the same size as before, so the
    // history must survive.
    hud.page = 1;
    PerfHudOnKey(&hud, '1', &cb);
    Laid(1, 200, 100);
    EXPECT_FLOAT_EQ(Y(p, 0, 0), 20.0f);
    // Two more pixels give one more vertex: (14 - 4) / 2 = 5. The changed count means new storage,
    // with each vertex at the bottom, y 80.
    Laid(1, 202, 100);
    EXPECT_EQ(p->series[0].size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Y(p, 0, i), 80.0f);
    // A layout that shortens the series below the write position: the next
    // sample starts at 0 again and nothing is written outside.
    p->sampleIndex = 4;
    // Leaves (8 - 4) / 2 = 2 vertices while the write position is 4. The position has to be
    // checked against the new length before the next write.
    Laid(1, 196, 100);
    ASSERT_TRUE(Sample(1, {100, 0}));
    EXPECT_FLOAT_EQ(Y(p, 0, 0), 20.0f);
    EXPECT_EQ(p->sampleIndex, 1u);
}

TEST_F(DxPerfHudCore, KeysFlipTogglesOfTheShownGraph) {
    g_graphs[4] = Graph{};
    g_graphs[4].selected = 0;
    PerfHudOnKey(&hud, '1', &cb);  // no graph yet: nothing
    EXPECT_TRUE(g_setValues.empty());
    ASSERT_TRUE(Sample(4, {}));
    // Asking for the current panel also moves the page from 0 to a graph that exists, here 4,
    // which the keys then act on.
    ASSERT_NE(DxPerfHudCurrent(&hud), nullptr);
    // Only the low 8 bits count: 0x161 is 'a'.
    const uint32_t keys[] = {'0', 'w', 'b', 'B', '!', '9', 'z', 0x100 + 'a'};
    // Digits give switches 0 to 9 and small letters go on from 10, taken modulo 32: 'b' is 11, 'w'
    // is 32 and so bit 0, 'z' is 35 and so bit 3. Bits beyond the graph's two toggles are flipped
    // and reported too.
    const uint32_t bits[] = {0, 0, 11, 99, 99, 9, 3, 10};  // 99: ignored
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const size_t before = g_setValues.size();
        PerfHudOnKey(&hud, keys[i], &cb);
        const uint32_t ch = keys[i] & 0xFF;
        const bool flips = bits[i] != 99;
        if (flips) mask ^= 1u << bits[i];
        EXPECT_EQ(Panel(4)->toggleMask, mask) << char(ch);
        EXPECT_EQ(g_setValues.size(), before + (flips ? 1 : 0)) << char(ch);
        if (flips) {
            // The engine receives the whole new mask, not the number of the bit that changed.
            EXPECT_EQ(g_setValues.back(), std::make_pair(4u, int32_t(mask)));
        }
    }
    // 'w' (switch 32) is bit 0 as '0' is: after '0' and 'w' bit 0 is off again.
    EXPECT_EQ(g_setValues[1].second & 1, 0);
    EXPECT_EQ(g_setValues[2].second, int32_t(1u << 11));
    // A flip lays the toggles out again: the tick and colour follow the mask.
    DxPerfHudPanel* p = Laid(4);
    const size_t lines = p->lines.size();
    // Bit 0 is off after the loop, so this key turns it on. Its tick is two lines, hence four more
    // vertices after the next layout.
    PerfHudOnKey(&hud, '0', &cb);
    EXPECT_EQ(p->dirty, 1u);
    Laid(4);
    EXPECT_EQ(p->lines.size(), lines + 4);
    EXPECT_EQ(p->toggleQuads[0].colour, DX_PERF_WHITE);
}

TEST_F(DxPerfHudCore, PagingAndReleasesFollowTheGraphsThatExist) {
    EXPECT_EQ(DxPerfHudCurrent(&hud), nullptr);  // no graph: page stays 0
    DxPerfHudStep(&hud, false);
    DxPerfHudStep(&hud, true);
    EXPECT_EQ(hud.page, 0u);
    for (uint32_t id : {2u, 5u, 9u}) {
        g_graphs[id] = Graph{};
        ASSERT_TRUE(Sample(id, {}));
    }
    ASSERT_EQ(DxPerfHudCurrent(&hud), Panel(2));
    // From page 2, a step goes to the next existing id and wraps past the end: 5, 9, 2, 5. The
    // empty slots between are skipped, and the backward steps below run the same ring the other
    // way.
    const uint32_t forwards[] = {5, 9, 2, 5};
    for (uint32_t want : forwards) {
        DxPerfHudStep(&hud, false);
        EXPECT_EQ(hud.page, want);
    }
    const uint32_t backwards[] = {2, 9, 5};
    for (uint32_t want : backwards) {
        DxPerfHudStep(&hud, true);
        EXPECT_EQ(hud.page, want);
    }
    // Releasing the shown graph moves to the next; an id without a panel,
    // or beyond the list, changes nothing.
    PerfHudReleaseGraph(&hud, 5);
    EXPECT_EQ(Panel(5), nullptr);
    EXPECT_EQ(hud.page, 9u);
    PerfHudReleaseGraph(&hud, 5);
    PerfHudReleaseGraph(&hud, 4000);
    EXPECT_EQ(hud.page, 9u);
    // Removing a graph that is not shown leaves the page alone.
    PerfHudReleaseGraph(&hud, 2);
    EXPECT_EQ(hud.page, 9u);
    DxPerfHudStep(&hud, false);
    EXPECT_EQ(hud.page, 9u);  // one graph keeps showing
    PerfHudReleaseGraph(&hud, 9);
    EXPECT_EQ(DxPerfHudCurrent(&hud), nullptr);
    // A graph that appears later is shown, though the released one was current.
    g_graphs[7] = Graph{};
    ASSERT_TRUE(Sample(7, {}));
    EXPECT_EQ(DxPerfHudCurrent(&hud), Panel(7));
    // Hidden: nothing to draw, samples still taken; shown again as it was.
    Laid(7);
    PerfHudSetVisible(&hud, 0);
    EXPECT_EQ(DxPerfHudCurrent(&hud), nullptr);
    ASSERT_TRUE(Sample(7, {100, 0}));
    PerfHudSetVisible(&hud, 1);
    ASSERT_EQ(DxPerfHudCurrent(&hud), Panel(7));
    // The value 100 taken while hidden lies at the plot's top edge, 154.
    EXPECT_FLOAT_EQ(Y(Panel(7), 0, 0), 154.0f);
}

TEST_F(DxPerfHudCore, DescriptionsBeyondTheDisplaysLimitsAreRefused) {
    EXPECT_FALSE(Sample(0, {}));
    EXPECT_FALSE(Sample(0xFFFFFFF0u, {}));  // unknown: the list does not grow for it
    // The huge id must not size the list. Growing first and asking the engine afterwards would
    // request almost 2^32 slots.
    EXPECT_EQ(hud.panels.size(), 1u);
    Graph wide;
    // One above the limit of 32; the graph named edge below sits exactly on it and is accepted.
    wide.series.assign(33, u"s");
    wide.colours.assign(33, 0);
    g_graphs[1] = wide;
    Graph many;
    many.toggles.assign(33, u"t");
    g_graphs[2] = many;
    Graph bare;
    bare.dropLabels = true;
    g_graphs[3] = bare;
    for (uint32_t id : {1u, 2u, 3u}) {
        EXPECT_FALSE(Sample(id, {})) << id;
        EXPECT_EQ(Panel(id), nullptr) << id;
    }
    // A refusal has to come before any side effect: no load notice to the engine and no text
    // request.
    EXPECT_TRUE(g_loaded.empty());
    EXPECT_TRUE(g_texts.empty());
    Graph edge;
    edge.series.assign(32, u"s");
    edge.colours.assign(32, 0);
    edge.toggles.assign(32, u"t");
    g_graphs[4] = edge;
    EXPECT_TRUE(Sample(4, {}));
    // At a width of 193 the plot is 1 pixel wide, which leaves no room for a single two-pixel
    // vertex step.
    EXPECT_FALSE(DxPerfPanelPrepare(Panel(4), 193, 400, Maker, nullptr));  // too narrow to lay out
    EXPECT_TRUE(Panel(4)->series[0].empty());
}

TEST_F(DxPerfHudCore, GraphRecordsMustCarryTheirSamples) {
    float        samples[2] = {1, 2};
    DdiAddrTable table;
    const DdiAddr addr = DdiAddrPut(&table, samples);
    // Record addresses are looked up in the current table, so it must be set before the records
    // are read. It is reset at the end because the table is a local.
    DdiAddrSetCurrent(&table);
    struct Case {
        uint32_t size;
        DdiAddr  samples;
        bool     ok;
    };
    // The full record is 16 bytes. Size 12 ends before the address and is refused although the
    // address itself is valid; the next two have the right size but an address that is null or not
    // in the table.
    const Case cases[] = {{16, addr, true}, {12, addr, false}, {16, 0, false}, {16, addr + 5, false}, {8, 0, false}};
    for (const Case& c : cases) {
        DdiCmdPerfGraph rec = {{c.size, DDI_PERF_GRAPH}, 6, c.samples};
        uint32_t        id = 0;
        const float*    got = DxPerfGraphSamples(&rec.hdr, &id);
        EXPECT_EQ(got != nullptr, c.ok) << c.size << " " << c.samples;
        if (c.ok) {
            EXPECT_EQ(got, samples);
            EXPECT_EQ(id, 6u);
        }
    }
    DdiAddrSetCurrent(nullptr);
}

// ------------------------------------------------ the Direct3D 8 display

using dxtest::Cmds;
using dxtest::Word;

class DxPerfHud8 : public dxtest::DxDeviceFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, and the graph callbacks are then placed in its table before
        // a test creates the device.
        DxDeviceFixture::SetUp();
        g_graphs.clear();
        g_setValues.clear();
        g_graphs[1] = Graph{};
        g_graphs[2] = Graph{};
        g_graphs[2].name = u"Draws";
        callbacks.PerfGraphGetData = GetData;
        callbacks.PerfGraphSetValue = SetValue;
        // These two settings make the back buffer 320 by 240, which fixes the vertex counts and
        // the size of the picture read back further down.
        engine.Set(2, 10, 320);
        engine.Set(2, 11, 240);
    }
    uint32_t Hud(uint32_t on) { return Cmds().Add(Word(DDI_PERF_HUD, on)).Exec(kId); }
    uint32_t Sample(uint32_t graph, float a, float b) {
        // The record carries an address, not the values, so they are kept in a member that stays
        // alive while the command runs.
        samples[0] = a;
        samples[1] = b;
        Cmds            run;
        DdiCmdPerfGraph c = {{sizeof c, DDI_PERF_GRAPH}, graph, run.Addr(samples)};
        return run.Add(c).Exec(kId);
    }
    uint32_t Release(uint32_t kind, uint32_t id) {
        DdiCmdReleaseId c = {{sizeof c, DDI_RELEASE_ID}, kind, id};
        return Cmds().Add(c).Exec(kId);
    }
    DxPerfHud*      HudOf() { return static_cast<DxPerfHud*>(Dev()->perfHud); }
    DxPerfHudPanel* PanelOf(uint32_t id) {
        DxPerfHud* h = HudOf();
        // There is no display before the first show command, so a null one has to be handled as
        // well as an id beyond the list.
        return h && id < h->panels.size() ? h->panels[id] : nullptr;
    }
    // Counts since the last clearing of the log; tests clear it right before the Present they
    // measure.
    uint32_t Draws() const { return GfxLog().Count(GfxMethod::DrawPrimitiveUP); }

    float samples[2] = {};
};

TEST_F(DxPerfHud8, ShowCommandFollowsTheDeviceState) {
    ASSERT_EQ(Create(), DDI_OK);
    const DdiCmdWord on = Word(DDI_PERF_HUD, 1), off = Word(DDI_PERF_HUD, 0);
    // Called directly on the record, since the device that the properties command below brings up
    // does not exist yet.
    EXPECT_EQ(DxCmdPerfHud(Dev(), &on.hdr), DDI_NO_DEVICE);  // record only, no Direct3D device
    EXPECT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x80)).Exec(kId), DDI_OK);
    DxDevice* d = Dev();
    EXPECT_EQ(Sample(1, 1, 1), DDI_OK);  // no display: ignored
    EXPECT_EQ(engine.loaded.size(), 0u);
    ASSERT_EQ(Hud(1), DDI_OK);
    DxPerfHud* hud = HudOf();
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(Sample(1, 1, 1), DDI_OK);
    EXPECT_EQ(engine.loaded.back(), std::make_pair(7u, 1u));
    GfxLog().Clear();
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_GT(Draws(), 0u);
    ASSERT_EQ(Hud(0), DDI_OK);
    ASSERT_EQ(Sample(1, 1, 1), DDI_OK);  // hidden: samples still taken
    // The first sample came before any layout and was dropped. Present laid the panel out, so the
    // one taken while hidden is the first to count.
    EXPECT_EQ(PanelOf(1)->sampleIndex, 1u);
    GfxLog().Clear();
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(Draws(), 0u);
    ASSERT_EQ(Hud(1), DDI_OK);
    EXPECT_EQ(HudOf(), hud);
    d->lost = 1;
    EXPECT_EQ(DxCmdPerfHud(d, &off.hdr), DDI_LOST);
    // The refused hide command must leave the flag as it was, or the display would be gone after
    // recovery.
    EXPECT_EQ(hud->visible, 1u);
    GfxLog().Clear();
    ASSERT_EQ(Present(), DDI_OK);  // not drawn while lost
    EXPECT_EQ(Draws(), 0u);
    d->lost = 0;
}

TEST_F(DxPerfHud8, PresentDrawsWithTheDirect3D8Calls) {
    Ready();
    ASSERT_EQ(Hud(1), DDI_OK);
    ASSERT_EQ(Sample(1, 50, 50), DDI_OK);
    GfxLog().Clear();
    ASSERT_EQ(Present(), DDI_OK);
    DxPerfHudPanel* p = PanelOf(1);
    ASSERT_NE(p, nullptr);
    for (GfxTexture* t : {p->labelTexture, p->titleTexture, p->legendTexture, p->toggleTexture}) ASSERT_NE(t, nullptr);
    auto T = [](GfxTexture* t) { return uint64_t(reinterpret_cast<uintptr_t>(t)); };
    struct Want {
        GfxMethod method;
        uint64_t  a0, a1;
        int       args;
    };
    // Counts for a width of 320: the lines are 8 + 18 + 8 + 8 + 16 + 8 = 66 vertices, so 33 lines.
    // Each series has (132 - 4) / 2 = 64 vertices, a strip of 63. The ten labels, three headings,
    // two names and two toggles take two triangles each. The args field says how many arguments
    // are compared.
    const std::vector<Want> want = {
        {GfxMethod::GetBackBuffer, 0, 0, 0},
        {GfxMethod::BeginScene, 0, 0, 0},
        {GfxMethod::SetTexture, 0, 0, 2},
        {GfxMethod::SetVertexShader, 0x44, 0, 1},
        {GfxMethod::DrawPrimitiveUP, D3DPT_LINELIST, 33, 2},
        {GfxMethod::SetVertexShader, 0x44, 0, 1},
        {GfxMethod::DrawPrimitiveUP, D3DPT_LINESTRIP, 63, 2},
        {GfxMethod::DrawPrimitiveUP, D3DPT_LINESTRIP, 63, 2},
        {GfxMethod::SetVertexShader, 0x144, 0, 1},
        {GfxMethod::SetTexture, 0, T(p->labelTexture), 2},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 20, 2},
        {GfxMethod::SetVertexShader, 0x144, 0, 1},
        {GfxMethod::SetTexture, 0, T(p->titleTexture), 2},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 6, 2},
        {GfxMethod::SetVertexShader, 0x144, 0, 1},
        {GfxMethod::SetTexture, 0, T(p->legendTexture), 2},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 4, 2},
        {GfxMethod::SetVertexShader, 0x144, 0, 1},
        {GfxMethod::SetTexture, 0, T(p->toggleTexture), 2},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 4, 2},
        {GfxMethod::EndScene, 0, 0, 0},
        {GfxMethod::SetTexture, 0, 0, 2},
        {GfxMethod::Present, 0, 0, 0},
    };
    // Doubles as the filter: a method that does not occur in the table gives -1 and its calls are
    // skipped, so other state calls do not disturb the order check.
    auto Args = [&](GfxMethod m) {
        for (const Want& w : want)
            if (w.method == m) return w.args;
        return -1;
    };
    std::vector<std::string> got, expected;
    const int32_t first = GfxLog().Find(GfxMethod::GetBackBuffer);
    ASSERT_GE(first, 0);
    for (uint32_t i = uint32_t(first); i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        const int      n = Args(c.method);
        if (n < 0) continue;
        // Each compared call must have come in through the Direct3D 8 interface.
        EXPECT_EQ(c.face, 8u) << GfxLog().Format(c);
        std::string s = GfxLog().Format(c, uint32_t(n));
        // Cuts the result off the text, because the expected calls are built by hand and have
        // none.
        got.push_back(s.substr(0, s.rfind(" = ")));
    }
    for (const Want& w : want) {
        GfxCall c{};
        c.method = w.method;
        c.arg[0] = w.a0;
        c.arg[1] = w.a1;
        std::string s = GfxLog().Format(c, uint32_t(w.args));
        expected.push_back(s.substr(0, s.rfind(" = ")));
    }
    EXPECT_EQ(got, expected);
    // The display set its own vertex format, so the cached one must be forgotten; otherwise the
    // next batch could skip a call it needs.
    EXPECT_EQ(Dev()->stateCache.fvf, 0u);  // the draw batches set their format again
    uint32_t op = 0;
    Dev()->d3dDevice->GetTextureStageState(0, D3DTSS_ALPHAOP, &op);
    EXPECT_EQ(op, uint32_t(D3DTOP_MODULATE));
}

// One-stage programs: 1 differs from the display's pass in its alpha op and
// arguments, 2 modulates colour and alpha as the display's texts do; both
// turn blending off.
uint32_t HudProgramPass(uint32_t program, uint32_t pass, uint32_t* caps, GrStageRecord* out, uint32_t* flags, uint32_t* isLast) {
    *flags = 0;
    *isLast = 1;
    // caps[0] comes in as the room in out and goes back as the number of entries written. Without
    // room for both, no pass is reported.
    if (pass != 0 || caps[0] < 2) return 0;
    out[0] = {0x1 | 0x400, 13, program == 1 ? 16 : 13, 0x80 | 0x2000, 0, 0, -1, -1, -1};
    out[1] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
    caps[0] = 2;
    return 1;
}

// The display changes stage 0 and the blend states between two frames' draw
// batches; the stage-program caches must know it, so that the next frame's
// pass sends its states again and the device ends in that pass's state.
TEST_F(DxPerfHud8, NextPassAfterTheDisplayFindsItsStatesAgain) {
    // Must be set before Ready, so that the device comes up with the program callback in place.
    callbacks.StageProgramGetPass = HudProgramPass;
    DxDevice* d = Ready();
    ASSERT_NE(d->shad, nullptr);
    GfxDevice8* dev = d->d3dDevice;
    ASSERT_EQ(Hud(1), DDI_OK);
    ASSERT_EQ(Sample(1, 50, 50), DDI_OK);
    // Reads the states back from the device itself, not from the caches under test.
    auto State = [&] {
        std::vector<uint32_t> s;
        for (uint32_t t = 1; t < 32; ++t) {
            uint32_t v = 0;
            dev->GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(t), &v);
            s.push_back(v);
        }
        for (uint32_t r : {19u, 20u, 27u}) {
            uint32_t v = 0;
            dev->GetRenderState(D3DRENDERSTATETYPE(r), &v);
            s.push_back(v);
        }
        return s;
    };
    for (uint32_t program : {1u, 2u}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(DxProgramGetPass(d->shad, program, 0, false, nullptr), 1u);
        const std::vector<uint32_t> pass = State();
        uint32_t alphaOp = 0;
        dev->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
        // Guards the set-up: program 1 has to differ from the display's alpha op and program 2 has
        // to match it.
        ASSERT_EQ(alphaOp == uint32_t(D3DTOP_MODULATE), program == 2);
        for (int frame = 0; frame < 2; ++frame) {
            GfxLog().Clear();
            ASSERT_EQ(Present(), DDI_OK);
            ASSERT_GT(Draws(), 0u);
            // Without a difference here, the comparison after the pass would prove nothing.
            ASSERT_NE(State(), pass) << "the display draws with its own states";
            GfxLog().Clear();
            ASSERT_EQ(DxProgramGetPass(d->shad, program, 0, false, nullptr), 1u);
            EXPECT_EQ(State(), pass) << "frame " << frame;
            // For program 2 the alpha op has the same value before and after the display, so
            // reading it back cannot show a stale cache. The log must show the call being sent
            // again.
            bool alphaOpSent = false;
            for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
                const GfxCall& c = GfxLog().At(i);
                if (c.method == GfxMethod::SetTextureStageState && c.arg[0] == 0 && c.arg[1] == D3DTSS_ALPHAOP)
                    alphaOpSent = c.arg[2] == alphaOp;
            }
            EXPECT_TRUE(alphaOpSent) << "frame " << frame;
        }
    }
}

TEST_F(DxPerfHud8, TextTexturesAreManagedAndFilledByTheSharedHelper) {
    DxDevice* d = Ready();
    struct Case {
        std::vector<const char16_t*> lines;
        uint32_t                     height;
    };
    // Heights are 16 for each line, raised to a power of two: 3 lines need 48 and get 64, 5 need
    // 80 and get 128.
    const Case cases[] = {{{u"Frame", u"Legend", u"Toggles"}, 64}, {{u"a", u"b", u"c", u"d", u"e"}, 128}, {{u"x"}, 16}};
    for (const Case& c : cases) {
        GfxTexture* t = DxPerfTextTexture(d->d3dDevice, uint32_t(c.lines.size()), c.lines.data());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width(), 128u);
        EXPECT_EQ(t->Height(), c.height);
        EXPECT_EQ(t->Pool(), D3DPOOL_MANAGED);
        std::vector<uint32_t> want(128 * c.height);
        DxPerfTextFill(want.data(), 128 * 4, c.height, uint32_t(c.lines.size()), c.lines.data());
        D3DLOCKED_RECT r{};
        ASSERT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t differ = 0, inked = 0;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < 128; ++x) {
                // The pitch is in bytes and may exceed the width, so rows are stepped by pitch / 4
                // here but by 128 in the tightly packed copy.
                const uint32_t px = static_cast<const uint32_t*>(r.pBits)[y * uint32_t(r.Pitch) / 4 + x];
                differ += px != want[y * 128 + x];
                inked += (px >> 24) != 0;
            }
        t->UnlockRect(0);
        t->Release();
        EXPECT_EQ(differ, 0u);
        // Two blank pictures would also be equal, so some ink is required for each line.
        EXPECT_GT(inked, 10u * c.lines.size());
    }
    // A texture the device refuses: null, and the display goes on without it.
    GfxFaultFail(GfxMethod::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    const char16_t* one[] = {u"x"};
    EXPECT_EQ(DxPerfTextTexture(d->d3dDevice, 1, one), nullptr);
    GfxFaultsClear();
}

TEST_F(DxPerfHud8, ReleaseOfKindSevenAndTheWindowKeys) {
    DxDevice* d = Ready();
    ASSERT_EQ(Hud(1), DDI_OK);
    ASSERT_EQ(Sample(1, 1, 1), DDI_OK);
    ASSERT_EQ(Sample(2, 1, 1), DDI_OK);
    // This Present moves the page to graph 1, from where Tab can go on to 2.
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(HudOf()->page, 1u);
    // Tab pages, Alt + letter flips a toggle of the graph shown.
    DxWindowProc(d, 0x102 /* WM_CHAR */, 9, 0);
    EXPECT_EQ(HudOf()->page, 2u);
    DxWindowProc(d, 0x106 /* WM_SYSCHAR */, 'b', 0);
    ASSERT_EQ(g_setValues.size(), 1u);
    // Toggles start as -1, so flipping 'b', bit 11, clears that one bit.
    EXPECT_EQ(g_setValues[0], std::make_pair(2u, int32_t(~(1u << 11))));
    DxWindowProc(d, 0x102, 9, 0);
    ASSERT_EQ(Present(), DDI_OK);
    DxPerfHudPanel*          p = PanelOf(1);
    std::vector<GfxTexture*> held = {p->titleTexture, p->labelTexture, p->legendTexture, p->toggleTexture};
    for (GfxTexture* t : held) {
        ASSERT_NE(t, nullptr);
        // The extra reference keeps the texture valid after the release command. When it is given
        // back below, a count of 0 proves that the display had let go of its own.
        t->AddRef();
    }
    EXPECT_EQ(Release(7, 1), DDI_OK);
    EXPECT_EQ(PanelOf(1), nullptr);
    for (GfxTexture* t : held) EXPECT_EQ(t->Release(), 0u);
    // Graph 1 was on show, so the page moves on to graph 2.
    EXPECT_EQ(HudOf()->page, 2u);
    EXPECT_EQ(Release(7, 77), DDI_OK);
    EXPECT_EQ(Release(7, 2), DDI_OK);
    GfxLog().Clear();
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(Draws(), 0u);
}

class DxPerfHud8Gl : public DxPerfHud8 {
protected:
    // Headless execution produces real pixels, which the picture test needs besides the call log.
    GfxExecution Execution() override { return GfxExecution::Headless; }
    std::vector<uint32_t> Read() {
        // The callback travels as a plain function pointer and so cannot capture anything; a
        // static lets it fill the result.
        static std::vector<uint32_t> got;
        auto callback = [](void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                           uint32_t pitch) {
            got.clear();
            // Another format leaves the picture empty, and the size check in the test then fails.
            if (!src || format != IMG_FMT_ARGB8888) return;
            for (uint32_t y = 0; y < size[1]; ++y)
                for (uint32_t x = 0; x < size[0]; ++x)
                    got.push_back(static_cast<const uint32_t*>(src)[y * pitch / 4 + x] & 0xFFFFFF);
        };
        uint32_t        sink[1];
        Cmds            run;
        DdiCmdReadBack c = {{sizeof c, DDI_READ_BACK}, run.Addr(reinterpret_cast<void*>(+callback)), IMG_FMT_ARGB8888,
                            1, 1, run.Addr(sink)};
        EXPECT_EQ(run.Add(c).Exec(kId), DDI_OK);
        return got;
    }
};

TEST_F(DxPerfHud8Gl, PictureIsTheSameAfterADeviceLoss) {
    DxDevice* d = Ready();
    ASSERT_TRUE(GfxGlAttached(d->d3dDevice->Core())) << "no headless OpenGL";
    ASSERT_EQ(Hud(1), DDI_OK);
    std::vector<uint32_t> before;
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(Clear(3, 0xFF000000), DDI_OK);
        ASSERT_EQ(Sample(1, 100, 50), DDI_OK);
        // Read back before Present. The read itself draws the display into the picture, as the
        // draw count after the loss confirms.
        before = Read();
        ASSERT_EQ(Present(), DDI_OK);
    }
    ASSERT_EQ(before.size(), 320u * 240);
    uint32_t white = 0, grey = 0, red = 0;
    for (uint32_t v : before) {
        white += v == 0xFFFFFF;
        grey += v == 0x7F7F7F;
        red += v == 0xFF0000;
    }
    // Lower bounds rather than exact counts: they show that white, grey and the red first series
    // reached the picture.
    EXPECT_GT(white, 200u);
    EXPECT_GT(grey, 500u);
    EXPECT_GT(red, 3u);
    GfxFaultLoseAt(GfxMethod::Present);
    ASSERT_EQ(Present(), DDI_OK);
    ASSERT_EQ(d->lost, 1u);
    // The loss is noticed at Present, and this clear brings the device back. No sample is added in
    // between, so the picture has to match exactly.
    ASSERT_EQ(Clear(3, 0xFF000000), DDI_OK);
    ASSERT_EQ(d->lost, 0u);
    GfxLog().Clear();
    const std::vector<uint32_t> after = Read();
    EXPECT_GT(Draws(), 0u);
    EXPECT_TRUE(after == before) << "the display's picture changed across the loss";
}

}  // namespace
