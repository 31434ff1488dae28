/*
 * Loads sound scripts and runs them as byte code on a small stack machine of 32-bit integers.
 * Loading splits a file into strings and code, which many contexts can share; a context keeps its
 * own stack, locals, parameters, child sounds and music. Instructions build up one play
 * description, and a play hands it to the sound system or the music streams. A run continues from
 * the saved position until a wait, the end or the instruction limit, and returns the milliseconds
 * until the caller should run it again, or 0 when the script has ended and holds nothing. All
 * contexts draw from one random generator.
 */
#include "Engine/Sound/SndScript.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Str.h"
#include "Base/util/Riff.h"
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusic.h"

namespace {

constexpr uint32_t kCodeKey = HandleKey("scod");
constexpr uint32_t kContextKey = HandleKey("sctx");
// Lies beyond any code size, so the end test in Run catches it and a stopped context does nothing
// but prune its children.
constexpr uint32_t kStopped = 0xFFFFFFFFu;
constexpr uint32_t kStackSize = 32;
constexpr uint32_t kLocalCount = 32;
// A run executes at most this many instructions less one.
constexpr uint32_t kInstructionLimit = 500;
constexpr uint32_t kPathUnits = 260;
constexpr uint32_t kChunkStrings = 1;
constexpr uint32_t kChunkCode = 2;
// Five minutes in milliseconds; a longer wait stops the script.
constexpr int32_t  kLongestWait = 300000;
constexpr uint32_t kChildrenWait = 500;
constexpr uint32_t kHoldingWait = 100;
constexpr uint32_t kLongestMusicFade = 3500;
// The play flags a script's own play passes to the sounds it plays: raised,
// meter, the timed group bits and fire-and-forget.
constexpr uint32_t kInheritedFlags = 0x8001A000u;
// A music stream started by a script's plain play: the adaptive-music add-on
// does not serve it.
constexpr uint32_t kScriptMusicFlag = 0x10000000u;
// Flags added by each 3D mode a category or the script chooses.
constexpr uint32_t k3dModeFlags[3] = {0, SND_FLAG_3D | SND_FLAG_OWN_SCALE,
                                      SND_FLAG_3D | SND_FLAG_OWN_SCALE | SND_FLAG_MOVABLE};
// One past the valid modes 0 to 2: no category has been asked for its mode yet.
constexpr uint32_t kModeNotTaken = 3;

RandLcg& Generator() {
    static RandLcg generator{};
    return generator;
}

// A random value from lo to hi, both included (lo <= hi).
int32_t RandomBetween(int32_t lo, int32_t hi) {
    // Unsigned arithmetic, because hi - lo can exceed the signed range. For -2 to 3 the span is 5
    // and draw % 6 adds 0 to 5. For the full range span + 1 would wrap to 0 and divide by zero, so
    // the draw is used as it is.
    const uint32_t span = uint32_t(hi) - uint32_t(lo);
    const uint32_t draw = RandLcgNext(&Generator());
    return int32_t(uint32_t(lo) + (span == 0xFFFFFFFFu ? draw : draw % (span + 1)));
}

// The opcode byte plus its operand: a local's number (1 byte), a jump target (2) or a value (4).
// Run checks this length against the code before Step reads the operand.
uint32_t InstructionLength(uint8_t op) {
    switch (op) {
        case SND_OP_LOAD:
        case SND_OP_STORE: return 2;
        case SND_OP_PUSH: return 5;
        case SND_OP_JUMP_IF_ZERO:
        case SND_OP_JUMP_IF_NOT_ZERO:
        case SND_OP_JUMP: return 3;
        default: return 1;
    }
}

// A value outside lo..hi is replaced by lo.
template <class T>
T InRange(T v, T lo, T hi) {
    return v < lo || v > hi ? lo : v;
}

float Hundredths(int32_t v) { return float(v) * 0.01f; }

// The loaded script, unchanged after SndScriptLoad and shared by reference between contexts. The
// pool holds the zero-terminated strings one after another.
class CScriptCode final : public HandleObject {
public:
    std::vector<uint8_t>  code;
    std::vector<char16_t> pool;
    std::vector<uint32_t> strings;  // each string's start in the pool
    std::u16string        dir;

    // The full name of string `index` (beside the script, unless it was an
    // archive file); false when the script has no such string.
    bool Resolve(int32_t index, char16_t* out) const {
        // A negative index turns into a huge unsigned one, so this single test refuses it too.
        if (uint32_t(index) >= strings.size()) return false;
        const char16_t* s = pool.data() + strings[uint32_t(index)];
        if (!dir.empty()) PathJoin(out, kPathUnits, dir.c_str(), s);
        else StrCopy(out, s, kPathUnits);
        return true;
    }
};

// One running instance of a script. It owns its child and music handles and one reference to the
// code; desc lives on between runs, so settings made before a wait still apply to a play after it.
class CScriptContext final : public HandleObject {
public:
    CScriptCode*        code = nullptr;
    SndPlayDesc         desc;
    std::vector<HSound> children;
    HMusic              music = nullptr;
    // Raised by every preset instruction, even one that sets the same number, and cleared by
    // SndScriptTakePresetChange.
    uint32_t            presetChanged = 0;
    int32_t             preset = -1;
    // What the flags return to after each play.
    uint32_t            initialFlags = 0;
    uint32_t            mode3d = kModeNotTaken;
    uint32_t            pc = 0;
    uint32_t            depth = 0;
    int32_t             stack[kStackSize] = {};
    int32_t             locals[kLocalCount] = {};
    Hash                params{};

    // Gives back the reference taken in SndScriptCreateContext. Closing the music handle also
    // stops its stream if no one else holds a reference.
    ~CScriptContext() override {
        SndKeyTableDestroy(&params);
        HandleObjectRelease(code);
        ReleaseChildren();
        ReleaseMusic();
    }

    // ------------------------------------------------ the stack
    // A push onto a full stack drops the value; a pop from an empty stack
    // reads the bottom entry; the top of an empty stack is the bottom entry.
    void Push(int32_t v) {
        if (depth < kStackSize) stack[depth++] = v;
    }
    int32_t Pop() { return depth ? stack[--depth] : stack[0]; }
    int32_t& Top() {
        // Makes the bottom entry live, so a result written through the reference stays on the
        // stack. An add with just 5 on the stack pops the 5, finds it again here as the bottom
        // entry and leaves 10.
        if (!depth) depth = 1;
        return stack[depth - 1];
    }
    // A local number past the end falls back to local 0, which keeps the byte operand inside the
    // array.
    int32_t& Local(uint8_t n) { return locals[n < kLocalCount ? n : 0]; }

    // ------------------------------------------------ children and music
    void ReleaseChildren() {
        for (HSound child : children) HandleClose(child);
        // The swap frees the storage as well, which clear() would not.
        std::vector<HSound>().swap(children);
    }
    void ReleaseMusic() {
        if (music) HandleClose(music);
        music = nullptr;
    }
    bool Holding() const { return !children.empty() || music; }

    // Drops handles whose sound or music has ended. The last child fills the gap, so i stays put
    // to test the one moved in, and the order of children is not kept.
    void Prune() {
        for (size_t i = 0; i < children.size();) {
            if (SndIsPlaying(children[i])) {
                ++i;
                continue;
            }
            HandleClose(children[i]);
            children[i] = children.back();
            children.pop_back();
        }
        if (music && !SndMusicIsPlaying(music)) ReleaseMusic();
    }

    // ------------------------------------------------ plays
    void Music(int32_t string, uint32_t b, uint32_t c, uint32_t d) {
        char16_t name[kPathUnits];
        // An unknown string leaves here before anything changes, so the music already playing goes
        // on.
        if (!code->Resolve(string, name)) return;
        desc.flags = (desc.flags & ~0xCu) | SND_CAT_MUSIC;
        SndMusicSetAddonWords(b, c, d);
        // Closing the old handle first ends this script's previous stream, unless another
        // reference holds it, before the new one is requested.
        ReleaseMusic();
        music = SndMusicPlay(name, desc);
    }

    void Play(int32_t string) {
        // The category bits choose the route: with the music category a plain play becomes a music
        // stream and adds no child.
        if ((desc.flags & SND_FLAG_CATEGORY_MASK) == SND_CAT_MUSIC) {
            desc.flags |= kScriptMusicFlag;
            Music(string, 0, 0, 0);
            return;
        }
        if (mode3d == kModeNotTaken) {
            // A category's 3D mode outside the table counts as "not
            // positional" rather than reading past the table.
            const uint32_t mode = SndCategoryGet(desc.categoryKey)->Get3dMode();
            mode3d = mode < 3 ? mode : 0;
            desc.flags |= k3dModeFlags[mode3d];
        }
        char16_t name[kPathUnits];
        if (!code->Resolve(string, name)) return;
        // A play that returns no handle is not tracked, so neither the wait for children nor
        // SndScriptStop reaches it.
        if (HSound child = SndPlayDescribed(name, desc)) children.push_back(child);
    }

    // Values such as pan and level offset stay in the description; it is the loss of their flags
    // that puts them out of use. The position and distance scale have no such flag and carry over
    // to later plays.
    void ResetDescription() {
        desc.flags = initialFlags;
        for (SndEnvelope* e : {&desc.levelEnvelope, &desc.frequencyEnvelope, &desc.panEnvelope}) *e = SndEnvelope{};
    }

    static void AddPoint(SndEnvelope* envelope, SndEnvelopePoint point) {
        std::vector<SndEnvelopePoint>& points = envelope->points;
        // Times must not run backwards: an earlier point is dropped, an equal one is kept.
        if (!points.empty() && point.time < points.back().time) return;
        // An envelope has to start at time 0, so a late first point is doubled: level -600 at 500
        // ms gives -600 at 0 and at 500, a flat start.
        if (points.empty() && point.time != 0) {
            SndEnvelopePoint first = point;
            first.time = 0;
            points.push_back(first);
        }
        points.push_back(point);
    }
    static SndEnvelopePoint LevelPoint(int32_t level, uint32_t time) {
        SndEnvelopePoint p;
        p.level = level;
        p.time = time;
        return p;
    }
    static SndEnvelopePoint ValuePoint(float value, uint32_t time) {
        SndEnvelopePoint p;
        p.value = value;
        p.time = time;
        return p;
    }

    // ------------------------------------------------ running
    // Executes the instruction at pc, whose length fits the code. Returns
    // true when the run ends here with *wait milliseconds.
    bool Step(uint32_t* wait) {
        // Jumps and the end replace next, and pc takes it after the switch; the two waits return
        // early and settle pc themselves.
        const uint8_t* at = code->code.data() + pc;
        const uint8_t op = at[0];
        uint32_t next = pc + InstructionLength(op);
        // An alias of desc.flags, so Play and ResetDescription change it as well.
        uint32_t& flags = desc.flags;
        switch (op) {
            case SND_OP_LOAD: Push(Local(at[1])); break;
            // Stores without popping; a script that is done with the value drops it.
            case SND_OP_STORE: Local(at[1]) = Top(); break;
            case SND_OP_PUSH: {
                int32_t v;
                // The operand may lie at an odd address, so it is copied rather than read through
                // an int32_t pointer.
                std::memcpy(&v, at + 1, 4);
                Push(v);
                break;
            }
            case SND_OP_DROP: Pop(); break;
            case SND_OP_ADD: {
                const int32_t a = Pop();
                // Added as unsigned so that overflow wraps instead of being undefined.
                Top() = int32_t(uint32_t(Top()) + uint32_t(a));
                break;
            }
            case SND_OP_SUB: {
                const int32_t a = Pop();
                // The top is taken from the entry below it: push 7, push 3, subtract leaves 4. The
                // comparisons use the same order.
                Top() = int32_t(uint32_t(Top()) - uint32_t(a));
                break;
            }
            case SND_OP_LESS: {
                const int32_t a = Pop();
                Top() = Top() < a;
                break;
            }
            case SND_OP_EQUAL: {
                const int32_t a = Pop();
                Top() = Top() == a;
                break;
            }
            case SND_OP_NOT_EQUAL: {
                const int32_t a = Pop();
                Top() = Top() != a;
                break;
            }
            case SND_OP_JUMP_IF_ZERO:
            case SND_OP_JUMP_IF_NOT_ZERO:
            case SND_OP_JUMP: {
                // An absolute offset from the start of the code, low byte first: 0x2C 0x01 is 300.
                // A target past the end just ends the run at the next check in Run.
                const uint32_t target = uint32_t(at[1]) | uint32_t(at[2]) << 8;
                if (op == SND_OP_JUMP) next = target;
                else if ((Pop() == 0) == (op == SND_OP_JUMP_IF_ZERO)) next = target;
                break;
            }
            case SND_OP_END: next = kStopped; break;
            case SND_OP_WAIT: {
                const int32_t a = Pop();
                // A wait outside 1 to 300000 ms stops the script. The 1 ms wait brings the caller
                // back once more, and that run reports whether anything is still held.
                if (a < 1 || a > kLongestWait) {
                    pc = kStopped;
                    *wait = 1;
                } else {
                    // Moves past the wait before returning, so the next run goes on with the
                    // instruction after it.
                    pc = next;
                    *wait = uint32_t(a);
                }
                return true;
            }
            case SND_OP_RANDOM: {
                // The declarators are evaluated left to right, so a is the top entry. Pops written
                // as function arguments would have no fixed order.
                const int32_t a = Pop(), b = Pop();
                Push(RandomBetween(std::min(a, b), std::max(a, b)));
                break;
            }
            // Like the plain random, but tries to avoid c, which lies below the two bounds, for
            // instance the previous choice.
            case SND_OP_RANDOM_OTHER: {
                const int32_t a = Pop(), b = Pop(), c = Pop();
                const int32_t lo = std::min(a, b), hi = std::max(a, b);
                int32_t v = RandomBetween(lo, hi);
                if (v == c) {
                    // Step to another value of the range, wrapping past hi.
                    const int64_t room = std::max<int64_t>(int64_t(hi) - lo - 1, 1);
                    // For 1 to 4 with v and c both 3, room is 2 and the step 1 or 2: moved is 4,
                    // or 5, which wraps to 5 + 1 - 4 - 1 = 1. A range of one value comes back to
                    // that value. The sums are 64-bit because they can pass the int32_t limits.
                    const int64_t moved = int64_t(v) + RandomBetween(1, int32_t(std::min<int64_t>(room, INT32_MAX)));
                    v = int32_t(moved > hi ? moved + lo - hi - 1 : moved);
                }
                Push(v);
                break;
            }
            case SND_OP_PLAY:
                Play(Pop());
                // The settings serve one play: the reset follows even when the string was not
                // found.
                ResetDescription();
                break;
            case SND_OP_PAN:
                // A value out of range goes to the low end, not the nearer one: 250 becomes 2.5
                // and so -1.
                desc.pan = InRange(Hundredths(Pop()), -1.0f, 1.0f);
                flags |= SND_FLAG_PAN;
                break;
            case SND_OP_VOLUME:
                // By the same rule, 150 becomes 1.5 and so volume 0, not 1.
                desc.levelOffset = SndLinearToLevel(InRange(Hundredths(Pop()), 0.0f, 1.0f));
                flags |= SND_FLAG_LEVEL_OFFSET;
                break;
            case SND_OP_PITCH:
                desc.frequencyRatio = InRange(Hundredths(Pop()), 0.2f, 2.0f);
                flags |= SND_FLAG_FREQUENCY;
                break;
            case SND_OP_MODE_3D: {
                const uint32_t a = uint32_t(Pop());
                // Modes 1 and 2 are refused once a pan is set. Mode 0 adds no flags, and a
                // negative operand is a huge unsigned value that fails the test.
                if (a < 3 && (a == 0 || !(flags & SND_FLAG_PAN))) flags |= k3dModeFlags[a];
                break;
            }
            case SND_OP_SKIP: Pop(); break;
            case SND_OP_REPEAT: {
                // Zero asks for an endless loop. A context whose plays return no handle does not
                // get one, as the script would have nothing to stop it with.
                const int32_t a = Pop();
                desc.duration = uint32_t(a);
                if (a != 0) flags |= SND_FLAG_TIMED;
                else if (!(initialFlags & SND_FLAG_NO_HANDLE)) flags |= SND_FLAG_LOOP;
                break;
            }
            case SND_OP_LEVEL_POINT: {
                // The level is on top and its time below; the pan and pitch points pop in the same
                // order.
                const int32_t a = Pop(), b = Pop();
                flags |= SND_FLAG_LEVEL_ENV | SND_FLAG_LEVEL_OFFSET;
                AddPoint(&desc.levelEnvelope, LevelPoint(InRange(a, -10000, 0), uint32_t(b)));
                break;
            }
            case SND_OP_PAN_POINT: {
                const int32_t a = Pop(), b = Pop();
                flags |= SND_FLAG_PAN_ENV | SND_FLAG_PAN;
                AddPoint(&desc.panEnvelope, ValuePoint(InRange(Hundredths(a), -1.0f, 1.0f), uint32_t(b)));
                break;
            }
            case SND_OP_PITCH_POINT: {
                const int32_t a = Pop(), b = Pop();
                flags |= SND_FLAG_FREQ_ENV | SND_FLAG_FREQUENCY;
                AddPoint(&desc.frequencyEnvelope, ValuePoint(InRange(Hundredths(a), 0.2f, 2.0f), uint32_t(b)));
                break;
            }
            case SND_OP_LEVEL:
                desc.levelOffset = InRange(Pop(), -10000, 0);
                flags |= SND_FLAG_LEVEL_OFFSET;
                break;
            case SND_OP_CATEGORY: {
                const uint32_t key = uint32_t(Pop());
                // The old category bits go first, because the new type is added with an or and
                // would mix with them. If that type is music, the next play takes the music route.
                flags = (flags & ~SND_FLAG_CATEGORY_MASK) | SND_FLAG_CATEGORY_KEY;
                desc.categoryKey = key;
                flags |= SndCategoryGet(key)->GetSoundType();
                break;
            }
            case SND_OP_MUSIC_MODE: Push(int32_t(SndGetMusicMode())); break;
            case SND_OP_MUSIC: {
                // The string number is on top, followed by the three words for the add-on block.
                const int32_t a = Pop(), b = Pop(), c = Pop(), d = Pop();
                Music(a, uint32_t(b), uint32_t(c), uint32_t(d));
                break;
            }
            case SND_OP_WAIT_CHILDREN:
                // Each new run prunes first, so this passes once the last child and the music have
                // ended. A child that loops forever holds the script here.
                if (Holding()) {
                    *wait = kChildrenWait;  // pc stays: the instruction runs again
                    return true;
                }
                break;
            case SND_OP_PRESET:
                preset = Pop();
                presetChanged = 1;
                break;
            // Asks about this script's own music; without any the answer is 0, even if other music
            // plays.
            case SND_OP_MUSIC_PLAYING: Push(music ? SndMusicIsPlaying(music) : 0); break;
            // Reaches every music stream, including those started outside this script.
            case SND_OP_STOP_MUSIC: SndMusicStopAll(); break;
            case SND_OP_SET_MUSIC_MODE: SndSetMusic(uint32_t(Pop()), 0); break;
            // Pushes the flag bit itself, not 1, so scripts should test it against zero.
            case SND_OP_IS_RAISED: Push(int32_t(flags & SND_FLAG_RAISED)); break;
            case SND_OP_MUSIC_TRACK: Push(int32_t(SndGetMusicTrack())); break;
            // The number is taken modulo 32, which keeps the shift defined: 33 tests bit 1 and
            // pushes 2 or 0.
            case SND_OP_MUSIC_TRACK_BIT: Push(int32_t((1u << (uint32_t(Pop()) & 31)) & SndGetMusicTrack())); break;
            case SND_OP_METER: flags |= SND_FLAG_METER; break;
            case SND_OP_TRIGGER: SndFireTrigger(uint32_t(Pop())); break;
            // Converted to unsigned before the limit, so a negative time gives the longest fade,
            // 3500 ms.
            case SND_OP_FADE_MUSIC: SndMusicStopAllFade(std::min(uint32_t(Pop()), kLongestMusicFade)); break;
            case SND_OP_CATEGORY_RAMP: {
                // The category is on top, then the target in hundredths; the third value popped is
                // passed second.
                const int32_t a = Pop(), b = Pop(), c = Pop();
                // Out-of-range categories and targets are refused or clamped
                // (with a log line) by the sound system, as for any caller
                // outside it.
                SndRampCategoryVolume(uint32_t(a), uint32_t(c), Hundredths(b));
                break;
            }
            case SND_OP_ENVIRONMENT_RAMP: {
                const int32_t a = Pop(), b = Pop();
                // The level conversion takes 0..1 only.
                SndEnvRampLevel(std::clamp(Hundredths(a), 0.0f, 1.0f), uint32_t(b));
                break;
            }
            case SND_OP_DISTANCE: desc.distanceScale = float(Pop()) * 12.0f; break;
            case SND_OP_SET_PARAM: {
                // The key is on top, the value below. SndScriptSetParam writes the same table,
                // which is how the owner passes values to a running script.
                const int32_t a = Pop(), b = Pop();
                SndKeyTableSet(&params, uint32_t(a), uint32_t(b));
                break;
            }
            case SND_OP_GET_PARAM: {
                uint32_t v = 0;
                SndKeyTableGet(&params, uint32_t(Pop()), &v);
                Push(int32_t(v));
                break;
            }
            case SND_OP_SET_GLOBAL: {
                const int32_t a = Pop(), b = Pop();
                SndSetGlobalVar(uint32_t(a), uint32_t(b));
                break;
            }
            case SND_OP_GET_GLOBAL: Push(int32_t(SndGetGlobalVar(uint32_t(Pop())))); break;
            default: ASSERT(!"opcode checked before the step");
        }
        pc = next;
        return false;
    }

    // Returns the wait the script asked for, a poll interval while it has ended but still holds
    // sounds or music, or 0 when it is finished.
    uint32_t Run() {
        Prune();
        const uint32_t size = uint32_t(code->code.size());
        for (uint32_t counter = 1;; ++counter) {
            // Ends a loop that has no wait in it, which would otherwise never return. The script
            // stays stopped until SndScriptRestart.
            if (counter == kInstructionLimit) {
                pc = kStopped;
                break;
            }
            if (pc >= size) break;
            const uint8_t op = code->code[pc];
            // pc is below size here, so size - pc cannot wrap. A 5-byte push at 10 in 13 bytes of
            // code has 3 left and stops the script.
            if (op >= SND_OP_COUNT || InstructionLength(op) > size - pc) {
                pc = kStopped;
                break;
            }
            uint32_t wait = 0;
            if (Step(&wait)) return wait;
        }
        // The caller has to keep calling while sounds are held, since Prune is what notices their
        // end.
        return Holding() ? kHoldingWait : 0;
    }
};

CScriptContext* Context(HSndScript script) {
    auto* context = HandleGetAs<CScriptContext>(script, kContextKey);
    ASSERT(context);
    return context;
}

void AppendBytes(std::vector<uint8_t>* out, const void* data, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// The generator is shared, so a seed repeats the same choices only if scripts also run in the same
// order.
void SndScriptSeed(uint32_t seed) { RandLcgSeed(&Generator(), seed); }

// Copies what it needs out of data, so the caller may free the buffer afterwards. Returns null,
// with a log line, for anything that is not a script file.
HSndScriptCode SndScriptLoad(const void* data, uint32_t size, const char16_t* name) {
    ASSERT(name);
    if (!data || RiffGetType(size, data) != 8) {
        LogMsg(LOG_LEVEL_ERROR, u"Sound: '%s' is not a sound script file", name);
        return nullptr;
    }
    auto* code = new CScriptCode;
    // A name that yields a file id leaves dir empty, and Resolve then uses the script's strings as
    // they are.
    if (!FileIdFromName(name)) {
        char16_t dir[kPathUnits];
        PathGetDir(dir, name, kPathUnits);
        code->dir = dir;
    }
    Handle riff = RiffOpen(RIFF_MODE_BORROWED, size, data);
    uint32_t chunkSize = 0;
    if (const void* strings = RiffGetChunk(riff, kChunkStrings, &chunkSize)) {
        const auto* bytes = static_cast<const uint8_t*>(strings);
        // Joins two bytes into a unit, low byte first; an odd last byte is ignored.
        for (uint32_t i = 0; i + 1 < chunkSize; i += 2) code->pool.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
        // This zero stops the inner loop below even when the file's last string has no terminator.
        code->pool.push_back(0);
        RiffReleaseChunk(riff, kChunkStrings);
    }
    // Every position the walk reaches is a string start: an ending
    // terminator followed by the appended zero gives one last, empty string.
    for (uint32_t at = 0; at < code->pool.size();) {
        code->strings.push_back(at);
        while (code->pool[at]) ++at;
        ++at;
    }
    code->strings.shrink_to_fit();
    if (const void* bytes = RiffGetChunk(riff, kChunkCode, &chunkSize)) {
        AppendBytes(&code->code, bytes, chunkSize);
        // Code that runs off its end meets this and stops normally. With no code chunk the code
        // stays empty, and Run ends at once.
        code->code.push_back(SND_OP_END);
        RiffReleaseChunk(riff, kChunkCode);
    }
    HandleClose(riff);
    return HandleCreate(code, "HSndScriptCode", kCodeKey);
}

HSndScript SndScriptCreateContext(HSndScriptCode codeHandle, const Vec3& position, float distanceScale, uint32_t flags) {
    auto* code = HandleGetAs<CScriptCode>(codeHandle, kCodeKey);
    ASSERT(code);
    auto* context = new CScriptContext;
    context->code = code;
    // Keeps the code alive for this context even if its handle is closed first.
    HandleObjectAddRef(code);
    SndKeyTableInit(&context->params);
    // Flags outside the inherited set are dropped, and the category starts as effects until a
    // script instruction changes it.
    context->initialFlags = (flags & kInheritedFlags) | SND_CAT_EFFECTS;
    context->desc.flags = context->initialFlags;
    context->desc.position = position;
    context->desc.distanceScale = distanceScale;
    return HandleCreate(context, "HSndScriptContext", kContextKey);
}

uint32_t SndScriptRun(HSndScript script) { return Context(script)->Run(); }

void SndScriptStop(HSndScript script, uint32_t fadeMs) {
    CScriptContext* c = Context(script);
    // Set first, so a later run starts nothing new. The fade reaches the child sounds; the music
    // handle is simply closed. Children are told to stop before their handles are given up.
    c->pc = kStopped;
    for (HSound child : c->children) SndStop(child, fadeMs);
    c->ReleaseChildren();
    c->ReleaseMusic();
}

// Starts again from the first instruction with a clear stack and locals. Parameters, the preset
// and the play description are kept.
void SndScriptRestart(HSndScript script) {
    CScriptContext* c = Context(script);
    c->ReleaseChildren();
    c->ReleaseMusic();
    c->pc = 0;
    c->depth = 0;
    std::fill(std::begin(c->stack), std::end(c->stack), 0);
    std::fill(std::begin(c->locals), std::end(c->locals), 0);
}

void SndScriptSetParam(HSndScript script, uint32_t key, uint32_t value) {
    SndKeyTableSet(&Context(script)->params, key, value);
}

void SndScriptSetPosition(HSndScript script, const Vec3& position) {
    CScriptContext* c = Context(script);
    // Sounds played later take the position from the description; those already playing are moved
    // one by one.
    c->desc.position = position;
    for (HSound child : c->children) SndSetPosition(child, position);
}

// Changes the sounds and music held now. The description is untouched, so later plays do not take
// this volume.
void SndScriptSetVolume(HSndScript script, float volume) {
    CScriptContext* c = Context(script);
    for (HSound child : c->children) SndSetVolume(child, volume);
    if (c->music) SndMusicSetVolume(c->music, volume);
}

// Gives the first non-zero amplitude found, not the loudest, and 0 when all children are silent or
// there are none.
float SndScriptGetLevel(HSndScript script) {
    for (HSound child : Context(script)->children)
        if (float level = SndGetAmplitude(child); level != 0.0f) return level;
    return 0.0f;
}

// Reading clears the mark, so a change is reported once.
uint32_t SndScriptTakePresetChange(HSndScript script) {
    CScriptContext* c = Context(script);
    const uint32_t changed = c->presetChanged;
    c->presetChanged = 0;
    return changed;
}

// -1 until the script runs its first preset instruction.
int32_t SndScriptGetPreset(HSndScript script) { return Context(script)->preset; }

const SndPlayDesc* SndScriptDescForTests(HSndScript script) { return &Context(script)->desc; }
uint32_t           SndScriptChildCountForTests(HSndScript script) { return uint32_t(Context(script)->children.size()); }
