#include "Ui/Map/GmMapFrontier.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"

namespace {
void MarkAll(CMapFrontier* f) { f->dirtyOwners = f->owners; }
bool Near(float a, float b, float e) { return std::fabs(a - b) <= e; }

MapFrontierSource* Find(CMapFrontier* f, uint32_t key) {
    for (MapFrontierSource& s : f->sources)
        if (s.key == key) return &s;
    return nullptr;
}

void Join(std::vector<MapFrontierNode>* nodes, int32_t a, int32_t b) {
    MapFrontierNode& na = (*nodes)[size_t(a)];
    MapFrontierNode& nb = (*nodes)[size_t(b)];
    na.link[na.link[0] < 0 ? 0 : 1] = b;
    nb.link[nb.link[0] < 0 ? 0 : 1] = a;
}
}  // namespace

void MapFrontierInitDefaults(CMapFrontier* f) {
    *f = CMapFrontier{};
    f->k = 0;  // forces the first parameters in
    MapFrontierSetParams(f, 1, 0, 1000, 0);
}

void MapFrontierAddOwner(CMapFrontier* f, uint32_t owner) {
    if (std::find(f->owners.begin(), f->owners.end(), owner) == f->owners.end()) f->owners.push_back(owner);
    if (!MapFrontierIsDirty(f, owner)) f->dirtyOwners.push_back(owner);
}

void MapFrontierSetParams(CMapFrontier* f, float x, float inner, float outer, float offset) {
    ASSERT(inner < outer);
    const float k = 1 / x;
    if (Near(k, f->k, 0.01f) && Near(inner, f->inner, 0.01f) && Near(outer, f->outer, 0.01f) &&
        Near(offset, f->offset, 0.0001f))
        return;
    f->k = k;
    f->inner = inner;
    f->outer = outer;
    f->offset = offset;
    f->innerValue = 1 / (inner * k + 1);
    f->outerSquared = outer * outer;
    f->slope = f->innerValue / (outer - inner);
    f->intercept = outer * f->slope;
    MarkAll(f);
}

void MapFrontierSetStep(CMapFrontier* f, float step) {
    if (Near(step, f->step, 0.01f)) return;
    f->step = step;
    MarkAll(f);
}

void MapFrontierSetFade(CMapFrontier* f, float low, float high) {
    if (Near(low, f->fadeLow, 0.01f) && Near(high, f->fadeHigh, 0.01f)) return;
    f->fadeLow = low;
    f->fadeHigh = high;
    MarkAll(f);
}

void MapFrontierSetSource(CMapFrontier* f, uint32_t key, uint32_t owner, float x, float y) {
    MapFrontierSource* s = Find(f, key);
    if (s && s->owner == owner && Near(s->x, x, 0.001f) && Near(s->y, y, 0.001f)) return;
    if (s)
        *s = {key, owner, x, y};
    else
        f->sources.push_back({key, owner, x, y});
    MarkAll(f);
}

void MapFrontierRemoveSource(CMapFrontier* f, uint32_t key) {
    auto it = std::find_if(f->sources.begin(), f->sources.end(), [key](const auto& s) { return s.key == key; });
    if (it == f->sources.end()) return;
    f->sources.erase(it);
    MarkAll(f);
}

bool MapFrontierIsDirty(const CMapFrontier* f, uint32_t owner) {
    return std::find(f->dirtyOwners.begin(), f->dirtyOwners.end(), owner) != f->dirtyOwners.end();
}

MapFrontierSample MapFrontierSampleAt(const CMapFrontier* f, uint32_t owner, float px, float py) {
    float a = 0, b = 0, wa[2] = {0, 0}, wb[2] = {0, 0};
    for (const MapFrontierSource& s : f->sources) {
        const float dx = px - s.x, dy = py - s.y, d2 = dx * dx + dy * dy;
        if (!(d2 < f->outerSquared)) continue;
        const float d = std::sqrt(d2);
        float       v, push;
        if (d >= f->inner) {
            v = f->intercept - d * f->slope;
            push = f->slope / d;
        } else {
            const float q = f->k * d + 1;
            v = 1 / q;
            push = d > 0 ? f->k / (q * q) / d : 0;
        }
        float* w = s.owner == owner ? wa : wb;
        (s.owner == owner ? a : b) += v;
        w[0] += push * dx;
        w[1] += push * dy;
    }
    const float fa = a / (a + 1), fb = b / (b + 1);
    return {fa - fb - f->offset, {wa[0] / (a + 1) - wb[0] / (b + 1), wa[1] / (a + 1) - wb[1] / (b + 1)}, b};
}

void MapFrontierTrace(const CMapFrontier* f, uint32_t owner, std::vector<MapFrontierNode>* nodes,
                      std::vector<MapFrontierChain>* chains) {
    nodes->clear();
    chains->clear();
    if (f->sources.empty()) return;
    float minX = f->sources[0].x, maxX = minX, minY = f->sources[0].y, maxY = minY;
    for (const MapFrontierSource& s : f->sources) {
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    minX -= f->outer, minY -= f->outer, maxX += f->outer, maxY += f->outer;
    const uint32_t columns = uint32_t(std::ceil((maxX - minX) / f->step));
    const uint32_t rows = uint32_t(std::ceil((maxY - minY) / f->step));
    // Samples (i, j) for i, j >= 1; index 0 is the zero border that makes no
    // crossing.
    const size_t                   stride = columns + 1;
    std::vector<MapFrontierSample> grid(stride * (rows + 1), MapFrontierSample{0, {0, 0}, 0});
    for (uint32_t j = 1; j <= rows; ++j)
        for (uint32_t i = 1; i <= columns; ++i)
            grid[j * stride + i] = MapFrontierSampleAt(f, owner, minX + float(i) * f->step, minY + float(j) * f->step);
    // Crossing node of the edge from sample `o` to sample `t` (positions
    // po, pt), -1 when the values do not change sign.
    auto crossing = [&](size_t o, size_t t, float ox, float oy, float tx, float ty) -> int32_t {
        const MapFrontierSample &so = grid[o], &st = grid[t];
        if (!(so.value * st.value < 0)) return -1;
        const float u = -so.value / (st.value - so.value);
        nodes->push_back({ox + u * (tx - ox), oy + u * (ty - oy),
                          {so.dir[0] + u * (st.dir[0] - so.dir[0]), so.dir[1] + u * (st.dir[1] - so.dir[1])},
                          so.strength + u * (st.strength - so.strength),
                          {-1, -1}});
        return int32_t(nodes->size() - 1);
    };
    // Horizontal edges (i - 1, j) -> (i, j) and vertical (i, j - 1) -> (i, j).
    std::vector<int32_t> across(stride * (rows + 1), -1), down(stride * (rows + 1), -1);
    for (uint32_t j = 1; j <= rows; ++j)
        for (uint32_t i = 1; i <= columns; ++i) {
            const float x = minX + float(i) * f->step, y = minY + float(j) * f->step;
            if (i > 1) across[j * stride + i] = crossing(j * stride + i - 1, j * stride + i, x - f->step, y, x, y);
            if (j > 1) down[j * stride + i] = crossing((j - 1) * stride + i, j * stride + i, x, y - f->step, x, y);
        }
    // Cells with corners (i - 1, j - 1) .. (i, j).
    for (uint32_t j = 2; j <= rows; ++j)
        for (uint32_t i = 2; i <= columns; ++i) {
            const int32_t top = across[(j - 1) * stride + i], bottom = across[j * stride + i];
            const int32_t left = down[j * stride + i - 1], right = down[j * stride + i];
            if (top >= 0 && left >= 0) {
                Join(nodes, top, left);
                if (right >= 0 && bottom >= 0) Join(nodes, right, bottom);
            } else if (top >= 0 || left >= 0) {
                const int32_t e = top >= 0 ? top : left, other = right >= 0 ? right : bottom;
                if (other >= 0) Join(nodes, e, other);
            } else if (right >= 0 && bottom >= 0) {
                Join(nodes, right, bottom);
            }
        }
    // Chains: open ones from an end, then the closed loops left.
    std::vector<bool> seen(nodes->size(), false);
    auto walk = [&](uint32_t start, bool closed) {
        MapFrontierChain c{{}, closed};
        int32_t          prev = -1, at = int32_t(start);
        while (at >= 0 && !seen[size_t(at)]) {
            seen[size_t(at)] = true;
            c.nodes.push_back(uint32_t(at));
            const MapFrontierNode& n = (*nodes)[size_t(at)];
            const int32_t          next = n.link[0] != prev ? n.link[0] : n.link[1];
            prev = at;
            at = next;
        }
        chains->push_back(std::move(c));
    };
    for (uint32_t n = 0; n < nodes->size(); ++n)
        if (!seen[n] && ((*nodes)[n].link[0] < 0 || (*nodes)[n].link[1] < 0)) walk(n, false);
    for (uint32_t n = 0; n < nodes->size(); ++n)
        if (!seen[n]) walk(n, true);
}

uint32_t MapFrontierAlpha(const CMapFrontier* f, float strength) {
    if (strength <= f->fadeLow) return 0;
    if (strength >= f->fadeHigh) return 255;
    return uint32_t(std::floor((strength - f->fadeLow) / (f->fadeHigh - f->fadeLow) * 255));
}
