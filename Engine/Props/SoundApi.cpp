// The sound layer's frame: the emitters around the listener weighed into
// the blended and the exclusive channel, and the channels' sounds started,
// balanced and stopped.
#include <new>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Mem.h"
#include "Engine/Props/SoundLayer.h"
#include "Engine/Sound/Snd.h"

namespace {

// Turns the listener's position into playing sounds with volumes. Each SoundUpdate raises both
// channel stamps, adds the emitters in range with their amounts, fills up with the layer's
// defaults, and has SoundChannelUpdate start, stop and level the entries; an entry whose stamp was
// not renewed is dropped. The blended channel mixes several emitters, while the exclusive one gets
// at most one entry per update. Distances are compared squared and ignore height. Playing,
// stopping, closing and volume go through the replaceable table gCalls.
void CloseSound(HandleRecord* sound) {
    if (sound) HandleClose(sound);
}
const SoundLayerCalls kDefaults = {SndPlay, SndStop, SndSetVolume, CloseSound};
SoundLayerCalls gCalls = kDefaults;

// Closes every entry's handle (stopping it first over `fadeMs` when given)
// and empties the channel.
void Clear(SoundChannel* c, bool stop, uint32_t fadeMs) {
    for (uint32_t i = 0; i < c->entries.count; ++i) {
        SoundChannelEntry& e = c->entries[i];
        if (!e.sound) continue;
        if (stop) gCalls.stop(e.sound, fadeMs);
        gCalls.close(e.sound);
        e.sound = nullptr;
    }
    ArrayTruncate(&c->entries, 0);
}

// Stamp ascending, then amount descending.
bool Before(const SoundChannelEntry& a, const SoundChannelEntry& b) {
    if (a.stamp != b.stamp) return a.stamp < b.stamp;
    return a.amount > b.amount;
}

// Recurses into the smaller part and loops on the larger, which keeps the stack depth near log2 of
// the count at worst. Entries equal in stamp and amount may change order.
void QuickSort(SoundChannelEntry* e, int32_t lo, int32_t hi) {
    while (lo < hi) {
        const SoundChannelEntry pivot = e[lo + (hi - lo) / 2];
        int32_t i = lo, j = hi;
        while (i <= j) {
            while (Before(e[i], pivot)) ++i;
            while (Before(pivot, e[j])) --j;
            if (i <= j) {
                const SoundChannelEntry t = e[i];
                e[i] = e[j], e[j] = t;
                ++i, --j;
            }
        }
        if (j - lo < hi - i) {
            QuickSort(e, lo, j);
            lo = i;
        } else {
            QuickSort(e, i, hi);
            hi = j;
        }
    }
}

// The gain of an emitter at squared distance d2 (not beyond its outer radius).
float Gain(const SoundEmitter& e, float d2) {
    if (d2 < e.innerSq) return 1;
    // Equal inner and outer radii leave no fade band: full gain up to the edge.
    if (e.outerSq <= e.innerSq) return 1;
    // Linear in squared distance: with innerSq 100 and outerSq 400, d2 = 250 gives 150 / 300 =
    // 0.5, at a distance of 15.8 rather than the midpoint 15.
    return (e.outerSq - d2) / (e.outerSq - e.innerSq);
}

}  // namespace

SoundLayerCalls& SoundLayerSound() { return gCalls; }
void SoundLayerRestoreCalls() { gCalls = kDefaults; }

SoundLayer* SoundCreateEmpty() { return new (MemAlloc(sizeof(SoundLayer), 0, "SoundApi", __LINE__)) SoundLayer{}; }

void SoundDestroy(SoundLayer* layer) {
    if (!layer) return;
    SoundNameRelease(layer->defaults.blendedName);
    SoundNameRelease(layer->defaults.exclusiveName);
    for (uint32_t i = 0; i < layer->emitters.count; ++i) {
        SoundNameRelease(layer->emitters[i].blendedName);
        SoundNameRelease(layer->emitters[i].exclusiveName);
    }
    Clear(&layer->blended, false, 0);
    Clear(&layer->exclusive, false, 0);
    // The layer was built by placement new in MemAlloc memory, so its destructor is run by hand
    // before MemFree.
    layer->~SoundLayer();
    MemFree(layer);
}

void SoundChannelAdd(SoundChannel* c, int32_t key, const char16_t* name, float amount) {
    if (!c->enabled) return;
    for (uint32_t i = 0; i < c->entries.count; ++i) {
        SoundChannelEntry& e = c->entries[i];
        if (e.key != key) continue;
        // Amounts of one key add up within a stamp; the first add under a new stamp replaces the
        // old amount. Reusing the entry keeps its sound playing across updates.
        if (e.stamp == c->stamp) {
            e.amount += amount;
        } else {
            e.stamp = c->stamp;
            e.amount = amount;
        }
        return;
    }
    ArrayAdd(&c->entries, SoundChannelEntry{0, c->stamp, key, name, nullptr, amount});
}

void SoundChannelUpdate(SoundChannel* c, uint32_t flags) {
    if (!c->enabled || !c->entries.count) return;
    // Stale entries come first, so their sounds stop before new ones start; then come the current
    // ones, loudest first, of which four are kept.
    QuickSort(c->entries.data, 0, int32_t(c->entries.count) - 1);
    float total = 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < c->entries.count; ++i) {
        SoundChannelEntry& e = c->entries[i];
        if (e.stamp == c->stamp && kept < 4) {
            total += e.amount;
            if (!e.sound && !e.playFailed) {
                e.sound = gCalls.play(e.name, flags);
                // A failed play is not tried again while the entry stays in the channel.
                if (!e.sound) e.playFailed = 1;
            }
            // kept never exceeds i, so packing in place overwrites only entries already handled.
            // The handle moves with the copy.
            c->entries[kept++] = e;
            continue;
        }
        if (e.sound) {
            gCalls.stop(e.sound, 1000);
            gCalls.close(e.sound);
            e.sound = nullptr;
        }
    }
    ArrayTruncate(&c->entries, kept);
    // Amounts are scaled down only when they sum above 1: 1.0 and 0.6 play at 0.625 and 0.375,
    // while a lone 0.4 stays 0.4.
    if (total < 1) total = 1;
    for (uint32_t i = 0; i < c->entries.count; ++i)
        if (c->entries[i].sound) gCalls.setVolume(c->entries[i].sound, c->entries[i].amount / total);
}

void SoundChannelEnable(SoundChannel* c, bool on) {
    c->enabled = on ? 1 : 0;
    // Switching on starts nothing by itself; sounds return with the next SoundUpdate.
    if (!on) Clear(c, true, 500);
}

void SoundSetChannels(SoundLayer* layer, bool exclusiveOn, bool blendedOn) {
    SoundChannelEnable(&layer->exclusive, exclusiveOn);
    SoundChannelEnable(&layer->blended, blendedOn);
}

void SoundUpdate(SoundLayer* layer, const Vec3& listener) {
    ++layer->blended.stamp;
    ++layer->exclusive.stamp;
    float sum = 0;
    int32_t best = -1;
    float b2 = 0;
    for (uint32_t i = 0; i < layer->emitters.count; ++i) {
        const SoundEmitter& e = layer->emitters[i];
        const float dx = listener.x - e.x, dy = listener.y - e.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 > e.outerSq) continue;
        const float gain = Gain(e, d2);
        if (e.blendedName) {
            SoundChannelAdd(&layer->blended, int32_t(i), e.blendedName, gain);
            sum += gain;
        }
        if (!e.exclusiveName) continue;
        bool take;
        if (best < 0) {
            take = true;
        } else {
            const SoundEmitter& B = layer->emitters[uint32_t(best)];
            // The zone of the current best sets the bar. Inside its inner radius, a rival must be
            // inside its own and no farther away; in the middle zone, a rival inside its own inner
            // radius wins at any distance. Ties go to the later emitter.
            if (b2 <= B.innerSq) take = d2 <= e.innerSq && d2 <= b2;
            else if (b2 <= B.middleSq) take = d2 <= e.middleSq && (d2 <= e.innerSq || d2 <= b2);
            else take = d2 <= e.middleSq || d2 <= b2;
        }
        if (take) best = int32_t(i), b2 = d2;
    }
    // The default fills what the emitters leave: a sum of 0.3 gives it 0.7. Its key -1 cannot
    // clash with an emitter index.
    if (sum < 1 && layer->defaults.blendedName)
        SoundChannelAdd(&layer->blended, -1, layer->defaults.blendedName, 1 - sum);
    const char16_t* defaultExclusive = layer->defaults.exclusiveName;
    if (best < 0) {
        if (defaultExclusive) SoundChannelAdd(&layer->exclusive, -1, defaultExclusive, 1.0f);
    } else {
        const SoundEmitter& B = layer->emitters[uint32_t(best)];
        if (b2 <= B.middleSq) {
            // The emitter fades out towards its middle radius, and beyond that the default fades
            // in. With squared radii 100, 400 and 900, b2 = 250 gives the emitter 0.5 and b2 = 650
            // gives the default 0.5. Neither divisor can be 0, as b2 lies above the lower bound
            // and not above the upper.
            const float amount = b2 <= B.innerSq ? 1 : (B.middleSq - b2) / (B.middleSq - B.innerSq);
            SoundChannelAdd(&layer->exclusive, best, B.exclusiveName, amount);
        } else if (defaultExclusive) {
            SoundChannelAdd(&layer->exclusive, -1, defaultExclusive, (b2 - B.middleSq) / (B.outerSq - B.middleSq));
        }
    }
    SoundChannelUpdate(&layer->blended, 0);
    SoundChannelUpdate(&layer->exclusive, 3);
}
