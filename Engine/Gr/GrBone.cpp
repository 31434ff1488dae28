// The bone-transform combiner: compiles the slot layout of a model's parts
// into a small word program once, and runs it whenever bones changed. A slot
// of several bones gets the plain average of its bones' matrices. Bones are
// stored in slots wherever possible; the program fills the rest, sections
// from four bones down to one, slots ascending within a section, so that
// every slot reading a bone's storage slot is computed before that storage
// is overwritten.
#include <cstdio>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"

namespace {

constexpr const char* kSrc = "GrCombiner";
constexpr uint32_t kEnd = 0xFFFFFFFFu;

template <class T>
void Resize(ArrayFixed<T>* a, uint32_t n) {
    ArrayAdjustSize(a, n, n);
}

// Nothing is written to d until each source has been read, because d can be one of them: a slot of
// several bones may also be the storage of one of those bones. The flags are or-ed, so one rotated
// or scaled bone makes GrCombinerRun use the full transform for the average.
void Average(GrTransMatrix* d, const GrTransMatrix* const* s, uint32_t m, float scale) {
    float out[12];
    uint32_t flags = 0;
    for (uint32_t e = 0; e < 12; ++e) {
        float sum = (&s[0]->m[0][0])[e];
        for (uint32_t k = 1; k < m; ++k) sum += (&s[k]->m[0][0])[e];
        out[e] = sum * scale;
    }
    for (uint32_t k = 0; k < m; ++k) flags |= s[k]->flags;
    memcpy(&d->m[0][0], out, sizeof out);
    d->flags = flags;
}

}  // namespace

// Works in three steps: choose a storage slot for each bone, emit the program, collect the bounds
// of the slots. GrCombinerRun calls it again when a program fails, so each array is set up from
// scratch and the matrices go back to identity.
void GrCombinerBuild(GrCombiner* c, uint32_t partCount, const GrCombinerPart* parts) {
    uint32_t B = 0, S = 0, R = 0;
    Resize(&c->partFirstSlot, partCount + 1);
    c->partFirstSlot.data[0] = 0;
    for (uint32_t p = 0; p < partCount; ++p) {
        if (parts[p].boneSpan > B) B = parts[p].boneSpan;
        S += parts[p].slotCount;
        c->partFirstSlot.data[p + 1] = S;
        for (uint32_t i = 0; i < parts[p].slotCount; ++i) {
            // The program has sections for four bones down to one only, and Execute gathers its
            // sources in an array of four.
            ASSERT_AT(parts[p].boneCounts[i] >= 1 && parts[p].boneCounts[i] <= 4, kSrc, 53);
            R += parts[p].boneCounts[i];
        }
    }
    ASSERT_AT(S != 0, kSrc, 57);
    Array<uint32_t> best(8);
    Resize(&best, B);
    Resize(&c->boneSlot, B);
    for (uint32_t b = 0; b < B; ++b) {
        best.data[b] = 0xFFFFFFFFu;
        c->boneSlot.data[b] = -1;
    }
    // Each bone prefers the slot with the fewest bones, the last among those.
    for (uint32_t p = 0, i = 0; p < partCount; ++p) {
        const uint32_t* list = parts[p].bones;
        for (uint32_t s = 0; s < parts[p].slotCount; ++s, ++i) {
            const uint32_t m = parts[p].boneCounts[s];
            for (uint32_t k = 0; k < m; ++k) {
                const uint32_t bone = *list++;
                ASSERT_AT(bone < B, kSrc, 72);
                // Bone count in the high bits, slot index subtracted, so one comparison settles
                // both wishes. With one bone, slot 9 gives 16777207 and beats slot 5 with
                // 16777211; with two bones, slot 0 gives 33554432 and loses to both. This holds
                // while slot indices stay below 2^24.
                const uint32_t t = m * (1u << 24) - i;
                if (t < best.data[bone]) {
                    best.data[bone] = t;
                    c->boneSlot.data[bone] = int32_t(i);
                }
            }
        }
    }
    // F hands out extra storage behind the S real slots. U counts the bones that own a single-bone
    // slot and so need no instruction there.
    uint32_t F = S, U = 0;
    for (uint32_t b = B; b-- > 0;) {
        // Only a single-bone slot can give a value this low. No other bone reads from that slot,
        // so the bone keeps it without the sharing test below.
        if (best.data[b] <= (1u << 24)) {
            ++U;
            continue;
        }
        // No slot uses this bone, yet it needs storage so that GrCombinerSetBones and
        // GrCombinerGetBones can index it.
        if (c->boneSlot.data[b] == -1) {
            c->boneSlot.data[b] = int32_t(F++);
            continue;
        }
        // Two bones may have picked the same slot of several bones. The lowest bone keeps it and
        // the others move to extra storage, which no instruction overwrites.
        bool shared = false;
        for (uint32_t lower = 0; lower < b; ++lower)
            if (c->boneSlot.data[lower] == c->boneSlot.data[b]) shared = true;
        if (shared) c->boneSlot.data[b] = int32_t(F++);
    }
    // A bone nobody has set yet stands where its geometry was modelled: the
    // identity (a zero matrix would draw the part folded into one point).
    Resize(&c->slotMatrices, F);
    for (uint32_t i = 0; i < F; ++i) GrMatrixIdentity(&c->slotMatrices.data[i]);
    ASSERT_AT(U <= S && S <= R, kSrc, 97);

    // A rebuild must start from an empty program, or the word count asserted after the loop would
    // not come out.
    ArrayAdjustSize(&c->program, c->program.capacity, 0);
    for (uint32_t m = 4; m >= 1; --m) {
        for (uint32_t p = 0, i = 0; p < partCount; ++p) {
            const uint32_t* list = parts[p].bones;
            for (uint32_t s = 0; s < parts[p].slotCount; ++s, ++i) {
                const uint32_t n = parts[p].boneCounts[s];
                // A single-bone slot that is its bone's own storage already holds the right
                // matrix, so no copy is emitted.
                if (n == m && !(m == 1 && c->boneSlot.data[list[0]] == int32_t(i))) {
                    ArrayAdd(&c->program, i);
                    for (uint32_t k = 0; k < m; ++k) ArrayAdd(&c->program, uint32_t(c->boneSlot.data[list[k]]));
                }
                // The bone list is packed, so it advances for skipped slots too.
                list += n;
            }
        }
        ArrayAdd(&c->program, kEnd);
    }
    // An instruction is one target word plus one word per bone, each of the U skipped copies saves
    // two words, and four words end the sections. Slots {bone 0} and {bone 0, bone 1} give S 2, R
    // 3, U 1, hence 7 words: end, end, 1 0 1, end, end.
    ASSERT_AT(c->program.count == S + R - 2 * U + 4, kSrc, 113);

    Resize(&c->slotBounds, S);
    Resize(&c->slotSpheres, S);
    memset(static_cast<void*>(c->slotBounds.data), 0, S * sizeof(GrBounds));
    memset(static_cast<void*>(c->slotSpheres.data), 0, S * sizeof(GrSphere));
    ArrayAdjustSize(&c->boundsSources, c->boundsSources.capacity, 0);
    for (uint32_t p = 0; p < partCount; ++p) {
        const uint32_t first = c->partFirstSlot.data[p];
        if (parts[p].geoset) {
            GrGeoset* g = parts[p].geoset;
            // If the counts differ, the slots of this part keep the zero bounds set above.
            if (g->slotCount == parts[p].slotCount) GrGeosetSlotBounds(g, c->slotBounds.data + first);
            // The first 16 bytes of GrBounds are centre and radius, the same layout as GrSphere.
            for (uint32_t s = 0; s < parts[p].slotCount; ++s)
                memcpy(&c->slotSpheres.data[first + s], &c->slotBounds.data[first + s], 16);
        } else if (parts[p].dynamic) {
            // The bounds of dynamic geometry can change later, so the source is remembered and
            // GrCombinerRun copies them anew.
            c->slotBounds.data[first] = parts[p].dynamic->bounds;
            ArrayAdd(&c->boundsSources, GrCombinerSource{parts[p].dynamic, first, parts[p].dynamic->boundsVersion});
        }
    }
    c->dirty = 1;
}

namespace {

// Executes the program; false (and nothing more) at the first instruction
// naming a slot beyond the matrices.
bool Execute(GrCombiner* c, uint32_t tag) {
    const uint32_t* w = c->program.data;
    const uint32_t len = c->program.count, count = c->slotMatrices.count;
    uint32_t at = 0;
    static const float scale[5] = {0.0f, 1.0f, 0.5f, 0.33333334f, 0.25f};
    for (uint32_t m = 4; m >= 1; --m) {
        while (at < len && w[at] != kEnd) {
            // The target and its m sources must all lie inside the program. An end word among them
            // is refused as well, being larger than any slot index.
            bool ok = at + m < len;
            for (uint32_t k = 0; ok && k <= m; ++k) ok = w[at + k] < count;
            if (!ok) {
                LogMsgA(LOG_LEVEL_ERROR, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", at, len,
                        tag);
                char line[200];
                uint32_t n = 0;
                // A program under eight words is logged whole, a longer one from the failing word
                // on, eight words at most. Each takes nine characters, so 72 of the 200 are used.
                const uint32_t from = len < 8 ? 0 : at;
                const uint32_t to = len < 8 ? len : (at + 8 < len ? at + 8 : len);
                for (uint32_t i = from; i < to && n + 10 < sizeof line; ++i)
                    n += uint32_t(snprintf(line + n, sizeof line - n, "%08x ", w[i]));
                line[n] = 0;
                LogMsgA(LOG_LEVEL_ERROR, "GrCombiner: %s%s", len < 8 ? "All instructions: " : "Instructions: ", line);
                return false;
            }
            GrTransMatrix* d = &c->slotMatrices.data[w[at]];
            if (m == 1) {
                *d = c->slotMatrices.data[w[at + 1]];
            } else {
                const GrTransMatrix* s[4];
                for (uint32_t k = 0; k < m; ++k) s[k] = &c->slotMatrices.data[w[at + 1 + k]];
                Average(d, s, m, scale[m]);
            }
            at += m + 1;
        }
        ++at;  // the section's end word
    }
    return true;
}

}  // namespace

void GrCombinerRun(GrCombiner* c, uint32_t partCount, const GrCombinerPart* parts, uint32_t tag, GrBounds* out,
                   uint32_t stride) {
    // Running the program twice on the same bones would be wrong, since a slot of several bones
    // may overwrite a bone it reads. The flag limits it to one run per change.
    if (c->dirty) {
        c->dirty = 0;
        if (!Execute(c, tag)) {
            // The rebuild marks the combiner dirty and resets its matrices, so this call leaves
            // out untouched and the next one runs the new program.
            GrCombinerBuild(c, partCount, parts);
            return;
        }
    }
    for (GrCombinerSource& s : c->boundsSources) {
        c->slotBounds.data[s.slot] = s.geometry->bounds;
        s.version = s.geometry->boundsVersion;
    }
    ASSERT_AT(c->slotSpheres.count && c->slotSpheres.count == c->slotBounds.count, kSrc, 190);
    for (uint32_t i = c->slotSpheres.count; i-- > 0;) {
        const GrBounds& b = c->slotBounds.data[i];
        const GrTransMatrix& m = c->slotMatrices.data[i];
        GrSphere& s = c->slotSpheres.data[i];
        // Without rotation or scale the matrix only moves things, so adding its last column is
        // enough. Otherwise the radius grows by the largest scale, so the sphere still covers the
        // geometry.
        if (m.flags & (GR_MATRIX_ROTATED | GR_MATRIX_SCALED)) {
            const Vec3 p = GrMatrixTransformPoint(m, b.centre);
            s = {p.x, p.y, p.z, b.radius * GrMatrixMaxScale(m)};
        } else {
            s = {b.centre.x + m.m[0][3], b.centre.y + m.m[1][3], b.centre.z + m.m[2][3], b.radius};
        }
    }
    if (!out) return;
    for (uint32_t p = 0; p < partCount; ++p) {
        // stride is in bytes, so the bounds may sit inside larger records of the caller.
        GrBounds* pb = reinterpret_cast<GrBounds*>(reinterpret_cast<uint8_t*>(out) + size_t(p) * stride);
        const uint32_t first = c->partFirstSlot.data[p], n = c->partFirstSlot.data[p + 1] - first;
        const GrTransMatrix& m = c->slotMatrices.data[first];
        // Moving the box keeps it tight. Through its sphere, half extents (1, 2, 2) with radius 3
        // would become (3, 3, 3) with radius about 5.2.
        if (n == 1 && !(m.flags & (GR_MATRIX_ROTATED | GR_MATRIX_SCALED))) {
            *pb = c->slotBounds.data[first];
            pb->centre = {pb->centre.x + m.m[0][3], pb->centre.y + m.m[1][3], pb->centre.z + m.m[2][3]};
        } else {
            GrBoundFromSpheres(pb, n, c->slotSpheres.data + first);
        }
    }
}

void GrCombinerGetBones(const GrCombiner* c, GrTransMatrix* out) {
    for (uint32_t b = 0; b < c->boneSlot.count; ++b) out[b] = c->slotMatrices.data[c->boneSlot.data[b]];
}

// Writes each bone to the storage the program reads it from. Bones past the known count are
// ignored, and those from n on keep what their storage holds.
void GrCombinerSetBones(GrCombiner* c, uint32_t n, const GrTransMatrix* bones) {
    for (uint32_t b = 0; b < n && b < c->boneSlot.count; ++b) c->slotMatrices.data[c->boneSlot.data[b]] = bones[b];
    c->dirty = 1;
}
