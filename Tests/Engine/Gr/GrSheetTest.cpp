// Texture sheets and their packer: placement, merging, trial answers, cells
// outliving their sheet, pixels copied into cells; and an independent check
// of random request sequences against stb_rect_pack on the same requests.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <stb_rect_pack.h>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrSheet.h"
#include "Engine/Gr/GrTexInternal.h"
#include "GrTexTestUtil.h"

namespace {

using namespace grtex;
using Node = CIGrRectangleSheet::Node;

std::vector<uint32_t> At(const Node* n) { return {n->left, n->top, n->right, n->bottom}; }

TEST(GrSheet, FreshSheetFillsRowByRow) {
    CIGrRectangleSheet p(256, 256);
    EXPECT_EQ(At(p.Alloc(32, 32)), (std::vector<uint32_t>{0, 0, 32, 32}));
    EXPECT_EQ(At(p.Alloc(32, 32)), (std::vector<uint32_t>{32, 0, 64, 32}));
    EXPECT_EQ(At(p.Alloc(64, 16)), (std::vector<uint32_t>{0, 32, 64, 48}));
    EXPECT_EQ(p.FreeArea(), 65536u - 2048u - 1024u);
    // Larger than the free area: refused at once.
    EXPECT_EQ(p.Alloc(256, 256), nullptr);
    CIGrRectangleSheet whole(256, 256);
    const Node*        root = whole.Root();
    EXPECT_EQ(whole.Alloc(256, 256), root);
    EXPECT_EQ(root->first, nullptr);
    EXPECT_EQ(whole.FreeArea(), 0u);
}

TEST(GrSheet, ReleasingEveryCellRestoresOneFreeRoot) {
    CIGrRectangleSheet p(256, 256);
    std::mt19937       rng(7);
    std::vector<Node*> cells;
    for (int i = 0; i < 200; ++i) {
        const uint32_t w = 4u << (rng() % 4), h = 4u << (rng() % 4);
        if (Node* n = p.Alloc(w, h)) cells.push_back(n);
    }
    ASSERT_GT(cells.size(), 50u);
    std::shuffle(cells.begin(), cells.end(), rng);
    for (Node* n : cells) p.Free(n);
    EXPECT_EQ(p.FreeArea(), p.TotalArea());
    EXPECT_EQ(p.Root()->first, nullptr);
    EXPECT_EQ(p.Root()->inUse, 0u);
}

TEST(GrSheet, CanAllocTrustsTheFreeAreaForLargeRequests) {
    CIGrRectangleSheet p(256, 256);
    // Cells of 8 x 8 on every other square of a 16-texel grid leave no 128 x 128 gap.
    std::vector<Node*> all;
    while (Node* n = p.Alloc(8, 8)) all.push_back(n);
    for (Node* n : all)
        if (((n->left / 8) + (n->top / 8)) % 2) p.Free(n);
    ASSERT_GE(p.FreeArea(), 16384u);
    EXPECT_EQ(p.Alloc(128, 128), nullptr);
    EXPECT_EQ(p.CanAlloc(128, 128), 1u);  // a quarter of the sheet: no trial
    const uint64_t before = p.FreeArea();
    EXPECT_EQ(p.CanAlloc(64, 64), 0u);  // a trial that fails
    EXPECT_EQ(p.CanAlloc(8, 8), 1u);    // a trial that fits, given back at once
    EXPECT_EQ(p.FreeArea(), before);
    EXPECT_NE(p.Alloc(8, 8), nullptr);
}

// The packer as its rules read, without the engine's subtree skipping and
// remembered refusals: the engine must place every cell where this one does.
struct PlainPacker {
    struct N {
        N*       parent = nullptr;
        N*       a = nullptr;
        N*       b = nullptr;
        bool     used = false;
        uint32_t l, t, r, btm;
    };
    std::vector<std::unique_ptr<N>> all;
    N*                              root;
    uint64_t                        freeArea;
    PlainPacker(uint32_t w, uint32_t h) : root(Make(nullptr, 0, 0, w, h)), freeArea(uint64_t(w) * h) {}
    N* Make(N* p, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
        all.push_back(std::make_unique<N>());
        N* n = all.back().get();
        n->parent = p;
        n->l = l;
        n->t = t;
        n->r = r;
        n->btm = b;
        return n;
    }
    N* Find(N* n, uint32_t w, uint32_t h) {
        while (n->a) {
            if (h == n->a->btm - n->a->t) {
                if (N* r = Find(n->a, w, h)) return r;
                n = n->b;
            } else {
                if (N* r = Find(n->b, w, h)) return r;
                n = n->a;
            }
        }
        for (;;) {
            if (n->used || n->r - n->l < w || n->btm - n->t < h) return nullptr;
            if (n->r - n->l == w && n->btm - n->t == h) {
                n->used = true;
                return n;
            }
            if (h == n->btm - n->t || (n->parent && n->parent->a == n && w != n->r - n->l)) {
                n->a = Make(n, n->l, n->t, n->l + w, n->btm);
                n->b = Make(n, n->l + w, n->t, n->r, n->btm);
            } else {
                n->a = Make(n, n->l, n->t, n->r, n->t + h);
                n->b = Make(n, n->l, n->t + h, n->r, n->btm);
            }
            n = n->a;
        }
    }
    N* Alloc(uint32_t w, uint32_t h) {
        if (freeArea < uint64_t(w) * h) return nullptr;
        N* n = Find(root, w, h);
        if (n) freeArea -= uint64_t(w) * h;
        return n;
    }
    void Free(N* n) {
        for (;;) {
            if (n->used) freeArea += uint64_t(n->r - n->l) * (n->btm - n->t);
            n->used = false;
            N* p = n->parent;
            if (!p) return;
            N* s = p->a == n ? p->b : p->a;
            if (s->a || s->used) return;
            p->a = p->b = nullptr;
            n = p;
        }
    }
};

TEST(GrSheet, SkippingSubtreesNeverMovesACell) {
    std::mt19937                                 rng(99);
    CIGrRectangleSheet                           ours(512, 256);
    PlainPacker                                  plain(512, 256);
    std::vector<std::pair<Node*, PlainPacker::N*>> live;
    // Mixed requests and releases, then requests only until the sheet is
    // full (long runs of refusals, which the engine remembers).
    for (int i = 0; i < 8000; ++i) {
        if (i < 4000 && !live.empty() && rng() % 3 == 0) {
            const size_t k = rng() % live.size();
            ours.Free(live[k].first);
            plain.Free(live[k].second);
            live.erase(live.begin() + long(k));
            continue;
        }
        const uint32_t w = 1 + rng() % 48, h = 1 + rng() % 48;
        if (rng() % 5 == 0) {
            const bool fits = plain.Alloc(w, h) != nullptr;  // what a trial would find, then given back
            ASSERT_EQ(ours.CanAlloc(w, h) != 0, fits || uint64_t(w) * h * 4 >= ours.TotalArea()) << i;
            if (fits) {
                // Undo the plain packer's allocation: find the leaf it took.
                for (auto& n : plain.all)
                    if (n->used && !std::any_of(live.begin(), live.end(), [&](auto& p) { return p.second == n.get(); })) {
                        plain.Free(n.get());
                        break;
                    }
            }
            continue;
        }
        Node*           a = ours.Alloc(w, h);
        PlainPacker::N* b = plain.Alloc(w, h);
        ASSERT_EQ(a == nullptr, b == nullptr) << i;
        if (!a) continue;
        ASSERT_EQ(At(a), (std::vector<uint32_t>{b->l, b->t, b->r, b->btm})) << i;
        live.emplace_back(a, b);
    }
    EXPECT_EQ(ours.FreeArea(), plain.freeArea);
}

// Random requests and releases: every live cell lies inside the sheet and
// no texel is covered twice (a grid of the sheet's texels, kept apart from
// the packer). The same allocations go to stb_rect_pack one by one; both
// results are printed side by side and ours must not pack far worse.
TEST(GrSheet, RandomSequencesAgainstStbRectPack) {
    const uint32_t W = 512, H = 512;
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937       rng(seed);
        CIGrRectangleSheet p(W, H);
        std::vector<uint8_t> grid(W * H, 0);
        std::vector<Node*>   live;
        auto mark = [&](const Node* n, uint8_t v) {
            ASSERT_LE(n->right, W);
            ASSERT_LE(n->bottom, H);
            ASSERT_LT(n->left, n->right);
            ASSERT_LT(n->top, n->bottom);
            for (uint32_t y = n->top; y < n->bottom; ++y)
                for (uint32_t x = n->left; x < n->right; ++x) {
                    ASSERT_NE(grid[y * W + x], v) << "texel " << x << "," << y << " covered twice";
                    grid[y * W + x] = v;
                }
        };
        for (int i = 0; i < 3000; ++i) {
            if (!live.empty() && rng() % 4 == 0) {
                const size_t k = rng() % live.size();
                mark(live[k], 0);
                p.Free(live[k]);
                live.erase(live.begin() + long(k));
                continue;
            }
            const uint32_t w = 2 + rng() % 40, h = 2 + rng() % 40;
            if (Node* n = p.Alloc(w, h)) {
                EXPECT_EQ(n->right - n->left, w);
                EXPECT_EQ(n->bottom - n->top, h);
                mark(n, 1);
                live.push_back(n);
            }
        }
        uint64_t used = 0;
        for (uint8_t g : grid) used += g;
        EXPECT_EQ(p.FreeArea(), uint64_t(W) * H - used);

        // Allocation only, the same requests for both packers.
        CIGrRectangleSheet        ours(W, H);
        std::vector<stbrp_node>   nodes(W);
        stbrp_context             ctx;
        stbrp_init_target(&ctx, int(W), int(H), nodes.data(), int(nodes.size()));
        uint64_t ourArea = 0, stbArea = 0;
        uint32_t ourRefused = 0, stbRefused = 0;
        for (int i = 0; i < 2000; ++i) {
            const uint32_t w = 2 + rng() % 40, h = 2 + rng() % 40;
            if (ours.Alloc(w, h)) {
                ourArea += w * h;
            } else {
                ++ourRefused;
            }
            stbrp_rect r{};
            r.w = int(w);
            r.h = int(h);
            stbrp_pack_rects(&ctx, &r, 1);
            if (r.was_packed) {
                stbArea += w * h;
            } else {
                ++stbRefused;
            }
        }
        const double occOurs = double(ourArea) / (W * H), occStb = double(stbArea) / (W * H);
        printf("seed %u: occupancy ours %.3f stb_rect_pack %.3f; refused ours %u stb_rect_pack %u\n", seed, occOurs,
               occStb, ourRefused, stbRefused);
        EXPECT_GT(occOurs, 0.5);
        EXPECT_GT(occOurs, occStb * 0.85);
    }
}

TEST(GrSheet, CellsAreHandlesOnTheBackingTextureAndOutliveTheSheet) {
    HGrTextureSheet sheet = GrTextureSheetCreate(ImgSize{128, 64});
    uint32_t        r1[4], r2[4];
    HGrTexture      a = GrTextureSheetAlloc(sheet, ImgSize{64, 64}, r1);
    HGrTexture      b = GrTextureSheetAlloc(sheet, ImgSize{64, 32}, r2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(r2, r2 + 4), (std::vector<uint32_t>{64, 0, 128, 32}));
    EXPECT_EQ(GrTextureSheetAlloc(sheet, ImgSize{64, 64}, r1), nullptr);
    EXPECT_EQ(GrTextureSheetCanAlloc(sheet, ImgSize{64, 32}), 1u);
    HGrTexture backing = GrTextureSheetGetTexture(sheet);
    EXPECT_EQ(GrTextureFromHandle(a), GrTextureFromHandle(backing));
    EXPECT_EQ(GrTextureFromHandle(b), GrTextureFromHandle(backing));
    const CIGrTexture* t = GrTextureFromHandle(backing);
    EXPECT_EQ(t->flags & 0x10150u, 0x10150u);  // render target, editable
    EXPECT_EQ(t->width, 128u);
    HandleClose(b);  // its rectangle comes back
    HGrTexture c = GrTextureSheetAlloc(sheet, ImgSize{64, 64}, r1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GrTextureSheetIsFull(sheet), 1u);
    HandleClose(sheet);
    HandleClose(backing);
    // The cells keep the backing texture alive after the sheet is gone.
    EXPECT_EQ(GrTextureFromHandle(a)->width, 128u);
    HandleClose(a);
    HandleClose(c);
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

TEST(GrSheet, PixelsGoIntoTheCellsCorner) {
    GrTextureSheetObject* sheet = GrTextureSheetCreateInternal(ImgSize{32, 32}, IMG_FMT_ARGB8888, 0x20);
    uint32_t              r1[4], r2[4];
    ImgLevels*            red = PatternImage(IMG_FMT_ARGB8888, ImgSize{16, 8}, 1, 3);
    CIGrTextureRef*       a = GrTextureSheetAllocPixels(sheet, ImgSize{8, 8}, red, IMG_FMT_ARGB8888, ImgSize{16, 8}, 1, r1);
    CIGrTextureRef*       b = GrTextureSheetAllocPixels(sheet, ImgSize{16, 8}, red, IMG_FMT_ARGB8888, ImgSize{16, 8}, 1, r2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->refcount, 1u);
    auto*                 t = static_cast<CIGrTexture2dData*>(a->texture);
    const uint32_t*       px = reinterpret_cast<const uint32_t*>(t->storage[0]);
    const uint32_t*       src = reinterpret_cast<const uint32_t*>(red[0]);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            if (x < 8) {
                EXPECT_EQ(px[(r1[1] + y) * 32 + r1[0] + x], src[y * 16 + x]);
            }
            EXPECT_EQ(px[(r2[1] + y) * 32 + r2[0] + x], src[y * 16 + x]);
        }
    ImgMemFree(red);
    HandleObjectRelease(a);
    GrTextureSheetRelease(sheet);
    HandleObjectRelease(b);
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

// Tags of an in-place cell come back with exactly its rectangle while
// nothing wrote there since: not for another size, not after a cell that
// overlaps it was placed, not after any other write into the backing.
TEST(GrSheet, InPlaceTagsComeBackOnlyWhereThePixelsWereLeft) {
    struct Case {
        const char* name;
        ImgSize     again;
        int         between;   // 0 nothing, 1 an overlapping cell, 2 an edit of the backing, 3 a cell elsewhere
        bool        kept;
    } cases[] = {
        {"same rectangle", {64, 32}, 0, true},
        {"a cell elsewhere in between", {64, 32}, 3, true},
        {"another size", {64, 16}, 0, false},
        {"an overlapping cell in between", {64, 32}, 1, false},
        {"an edit of the backing in between", {64, 32}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrTextureSheetObject* sheet = GrTextureSheetCreateInternal(ImgSize{128, 128}, IMG_FMT_ARGB4444, 0x20);
        uint8_t*     px;
        uint32_t     pitch, r1[4], r2[4];
        GrSheetTags* tags = nullptr;
        CIGrTextureRef* a = GrTextureSheetAllocInPlace(sheet, ImgSize{64, 32}, &px, &pitch, r1, &tags);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(tags, nullptr);
        EXPECT_EQ(tags->count, 0u) << "a fresh sheet knows nothing";
        tags->count = 2;
        tags->key[0] = 7;
        tags->key[1] = 9;
        auto* backing = static_cast<CIGrTexture2dData*>(a->texture);
        CIGrTextureRef* other = nullptr;
        if (c.between == 3) {
            other = GrTextureSheetAllocInPlace(sheet, ImgSize{64, 32}, &px, &pitch, r2, nullptr);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(r2[0], 64u) << "beside the first cell";
        }
        HandleObjectRelease(a);
        if (c.between == 1) {
            other = GrTextureSheetAllocInPlace(sheet, ImgSize{32, 32}, &px, &pitch, r2, nullptr);
            HandleObjectRelease(other);
        } else if (c.between == 2) {
            const uint32_t r[4] = {100, 100, 101, 101};
            GrTexMarkDirty(backing, r);
        }
        CIGrTextureRef* b = GrTextureSheetAllocInPlace(sheet, c.again, &px, &pitch, r2, &tags);
        ASSERT_NE(b, nullptr);
        if (c.kept) {
            EXPECT_EQ(std::vector<uint32_t>(r2, r2 + 4), std::vector<uint32_t>(r1, r1 + 4));
            ASSERT_EQ(tags->count, 2u);
            EXPECT_EQ(tags->key[0], 7u);
            EXPECT_EQ(tags->key[1], 9u);
        } else {
            EXPECT_EQ(tags->count, 0u);
        }
        // The tags are the new cell's now: given back unchanged (nothing was
        // written), they come back again; cleared, nothing is known.
        HandleObjectRelease(b);
        b = GrTextureSheetAllocInPlace(sheet, c.again, &px, &pitch, r2, &tags);
        EXPECT_EQ(tags->count, c.kept ? 2u : 0u);
        tags->count = 0;
        HandleObjectRelease(b);
        b = GrTextureSheetAllocInPlace(sheet, c.again, &px, &pitch, r2, &tags);
        EXPECT_EQ(tags->count, 0u);
        HandleObjectRelease(b);
        if (c.between == 3) HandleObjectRelease(other);
        GrTextureSheetRelease(sheet);
    }
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

}  // namespace
