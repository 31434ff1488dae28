/*
 * Builds the replacement materials of a device's debug view and swaps a part's draw ids for
 * theirs. GrDebugCreate fills a table of entries, and Fill makes each entry's material once and
 * caches its program, texture set and flags, so Substitute has only to pick an entry and copy four
 * values. The order in which GrDebugCreate fills the table and the index that Substitute computes
 * must therefore match. The entries hold the material references until the destructor releases
 * them.
 */
#include "Engine/Gr/GrDebug.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgMem.h"

namespace {

constexpr const char* kSrc = "GrDebug.cpp";

struct Stage {
    uint32_t color;
    int32_t op;
    uint32_t flags;
};

// Builds one entry's material from its stages (each a solid texture).
void Fill(GrDebugEntry* e, const Stage* stages, uint32_t n, uint32_t materialFlags) {
    // Room for two stages, so n must not exceed 2.
    CIGrTextureRef* refs[2];
    int32_t ops[2], sources[2] = {-1, -1};
    uint32_t flags[2];
    for (uint32_t i = 0; i < n; ++i) {
        refs[i] = GrDebugMakeTexture(stages[i].color);
        ops[i] = stages[i].op;
        flags[i] = stages[i].flags;
    }
    e->material = GrMaterialCreateInternal(n, refs, ops, flags, sources, nullptr, materialFlags, 0);
    ASSERT_AT(e->material, kSrc, __LINE__);
    for (uint32_t i = 0; i < n; ++i) HandleObjectRelease(refs[i]);  // the material holds the texture
    GrMaterialDrawInfo info;
    GrMaterialGetDrawInfo(e->material, &info);
    e->stageProgramId = int32_t(info.programId);
    e->programFlags = info.programFlags;
    e->textureSetId = int32_t(info.textureSetId);
    e->materialFlags = info.materialFlags;
}

}  // namespace

CIGrTextureRef* GrDebugMakeTexture(uint32_t argb) {
    ImgLevels* storage = ImgMemAlloc(IMG_FMT_DXT1, ImgSize{4, 4}, 1, nullptr);
    // The mask strips the alpha byte: 0xFF202020 becomes 0x202020.
    ImgDxtSolidColorBlock(storage[0], argb & 0xFFFFFF, 0);  // four-colour, opaque
    CIGrTextureRef* ref = IGrTextureCreate(storage, IMG_FMT_DXT1, ImgSize{4, 4}, 1, 0);
    ImgMemFree(storage);
    return ref;
}

void GrDebugSendMode(uint32_t flag) {
    const uint32_t device = GrDeviceGetDefaultId();
    // Without a default device there is no buffer to append to, and the switch is dropped.
    if (device == 0xFFFFFFFFu) return;
    auto* w = static_cast<uint32_t*>(GrDeviceAppendCommand(device, 1, 12));
    // Word 0 holds the record's size, 12, already written by the append.
    w[1] = 14;
    w[2] = flag;
}

GrDebug* GrDebugCreate(uint32_t mode) {
    // Sent before the mode is checked, so choosing any mode other than 1 turns the performance
    // display off.
    GrDebugSendMode(mode == 1 ? 1 : 0);
    if (mode < 2 || mode > 5) return nullptr;
    auto* d = new GrDebug;
    HandleObjectAddRef(d);
    d->mode = mode;
    d->forceClear = mode == 2 || mode == 3;
    if (mode == 5) {
        static const uint32_t kColors[6] = {0xFFE0E0E0u, 0xFF00A0FFu, 0xFFFF0000u,
                                            0xFFFF0000u, 0xFFE000E0u, 0xFFE000E0u};
        d->entries.resize(6);
        for (uint32_t i = 0; i < 6; ++i) {
            const Stage s = {kColors[i], 0, 0x22};
            // Odd entries carry bit 0x80 and even ones do not, which is the bit Substitute tests
            // for the low part of its index.
            Fill(&d->entries[i], &s, 1, (i & 1) ? 0x180 : 0x100);
        }
        return d;
    }
    static const Stage kMode2[1] = {{0xFF202020u, 3, 0}};
    static const Stage kMode3[2] = {{0xFF202020u, 3, 0}, {0xFF202020u, 3, 0x400000}};
    static const Stage kMode4[2] = {{0xFFE0E0FFu, 0, 0x22}, {0xFF303040u, 0, 0x400000}};
    const Stage* stages = mode == 2 ? kMode2 : mode == 3 ? kMode3 : kMode4;
    const uint32_t n = mode == 2 ? 1 : 2;
    d->entries.resize(2);
    Fill(&d->entries[0], stages, n, 0x100);
    Fill(&d->entries[1], stages, n, 0x180);
    return d;
}

GrDebug::~GrDebug() {
    for (GrDebugEntry& e : entries) {
        ASSERT_AT(e.material, kSrc, __LINE__);
        HandleObjectRelease(e.material);
    }
}

// The flags are both input and output, so the index is settled before anything is written. In mode
// 5, material flags 0x20080 give 1 for bit 0x80 plus 2 x 2 for a bit within 0xE0000, entry 5. With
// neither, program flag 0x4000000 gives entry 2. The other modes use entries 0 and 1.
void GrDebug::Substitute(uint32_t* program, uint32_t* programFlags, uint32_t* textureSet, uint32_t* materialFlags) {
    uint32_t index = (*materialFlags & 0x80) ? 1 : 0;
    if (mode == 5) {
        const uint32_t k = (*materialFlags & 0xE0000) ? 2 : ((*programFlags & 0x4000000) ? 1 : 0);
        index += 2 * k;
    }
    const GrDebugEntry& e = entries[index];
    ASSERT_AT(e.material, kSrc, __LINE__);
    *program = uint32_t(e.stageProgramId);
    *programFlags = e.programFlags;
    *textureSet = uint32_t(e.textureSetId);
    *materialFlags = e.materialFlags;
}

bool GrDebugAdjustClear(GrDebug* d, uint32_t* flags, uint32_t* color) {
    if (!d->forceClear) return false;
    *flags |= 1;
    *color = 0x00000080u;
    return true;
}

void GrDebugSubstitute(GrDebug* d, uint32_t* program, uint32_t* programFlags, uint32_t* textureSet,
                       uint32_t* materialFlags) {
    d->Substitute(program, programFlags, textureSet, materialFlags);
}

// Null for modes 0 and 1, which need no object. The release below accepts that null, but
// GrDebugViewAdjustClear does not, so its caller checks first.
void* GrDebugViewCreate(uint32_t mode) { return GrDebugCreate(mode); }
void GrDebugViewRelease(void* view) {
    if (view) HandleObjectRelease(static_cast<GrDebug*>(view));
}
void GrDebugViewAdjustClear(void* view, uint32_t* flags, uint32_t* color) {
    GrDebugAdjustClear(static_cast<GrDebug*>(view), flags, color);
}
