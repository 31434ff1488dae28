// Floating texts, numbers and model texts: short-lived overlays over an
// agent (child GM_VIEW_OVERLAY_FLOAT + agent id, style 0, layer -7) that
// rise, fade, spread sideways so as not to cover each other, and destroy
// their own frame when done. A floating text is a text control; numbers
// (digits from a digit texture, with a skill icon or a label) and model
// texts are models animated by key curves. They keep out of each other's
// way through the float list, not the avoidance pass. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Ui/Game/Overlay/AtBase.h"

// Notifications of the agent views that create them (the game view's).
enum : uint32_t {
    AT_MSG_FLOAT_TEXT = 0x1000000Du,    // AtFloatRecord
    AT_MSG_FLOAT_NUMBER = 0x1000000Fu,  // AtNumberRecord
    AT_MSG_FLOAT_MODEL = 0x10000011u,   // AtModelTextRecord
};

// The records as the agent views send them: pointer-sized words.
struct AtFloatRecord {
    uintptr_t       agent;
    uintptr_t       kind;
    const uint16_t* text;
    uintptr_t       colour;
    uintptr_t       style;
    uintptr_t       fast;  // non-zero: float kind 0, else 1
};
struct AtNumberRecord {
    uintptr_t       agent;
    uintptr_t       kind;      // 0, 1 or 2: the digit texture
    const uint16_t* label;     // icon mode 2
    uintptr_t       unused3;
    uintptr_t       labelStyle;
    uintptr_t       unused5;
    uintptr_t       icon;      // skill id, 0 none
    uintptr_t       iconMode;  // 1 the skill icon, 2 the label
    uintptr_t       source;    // the agent that caused it
    intptr_t        number;
};
struct AtModelTextRecord {
    uintptr_t       agent;
    uintptr_t       kind;
    const uint16_t* text;
    uintptr_t       colour;
    uintptr_t       style;
    uintptr_t       unused[3];
    uintptr_t       source;
};
static_assert(sizeof(AtFloatRecord) == 6 * sizeof(uintptr_t) && sizeof(AtNumberRecord) == 10 * sizeof(uintptr_t) &&
                  sizeof(AtModelTextRecord) == 9 * sizeof(uintptr_t),
              "the agent views' float records");

// Float kinds: travel distance, speed (units/s), fade-in end and fade-out
// start (fractions of the travel).
struct AtFloatKind {
    float travel, speed, fadeInEnd, fadeOutStart;
};
const AtFloatKind& AtFloatKindRow(uint32_t kind);  // kind 0 or 1
// The alpha byte of a float of that kind at offset y.
uint8_t AtFloatFade(uint32_t kind, float offsetY);

class AtFloat;
struct AtFloatLink {
    AtFloat* prev = nullptr;
    AtFloat* next = nullptr;
    bool     linked = false;
};

class AtFloat : public AtBase {
public:
    ~AtFloat() override;
    bool Place() override;                    // slot 0: AtBasePlace
    virtual void Tick(float seconds);         // slot 2
    virtual void Create(uintptr_t record);    // slot 3
    virtual FrameSize Measure(FrameSize available);  // slot 4

    uint32_t    colour = 0;    // ARGB; alpha rewritten every tick
    uint32_t    floatKind = 0;
    AtFloatLink floatLink;
};

// ---------------------------------------------------------------- key curves
struct AtCurveKey {
    float time, value;
};
struct AtCurve {
    const AtCurveKey* keys;
    uint32_t          count;
    bool              smooth;
};
// Keys sorted by time, count >= 1: clamped at both ends; linear or uniform
// Catmull-Rom in between.
float AtCurveEval(const AtCurve& curve, float t);
constexpr uint32_t AT_CURVE_SETS = 3;
struct AtCurveSet {
    AtCurve size, opacity, height;
    float   duration;  // the latest last-key time of the three
};
// Sets 0 (numbers above 0), 1 (numbers of 0 or below), 2 (model texts).
// An index of 3 or more is a caller error.
const AtCurveSet& AtCurveSetGet(uint32_t index);
// A curve set index from outside: false (and a log line) for 3 or more.
bool AtCurveSetCheck(uint32_t index, const char* from);

class AtModelFloat : public AtFloat {
public:
    ~AtModelFloat() override;
    bool Place() override;  // AtModelPlace: the rectangle of scale x model size
    void Tick(float seconds) override;

    FramePoint savedOffset{0, 0};
    Handle     model = nullptr;  // owned
    FrameSize  modelSize{0, 0};
    float      opacity = 0;
    uint32_t   source = 0;
    uint32_t   curveSet = 0;
    float      elapsed = 0;
    float      scale = 1.0f;
};
// The scale of a model float: text scale, preference value 7 (FloaterScale)
// and the squared distance from the eye (negative: the agent is not valid).
float AtModelScale(float textScale, uint32_t floaterScale, float squaredDistance);

class AtModelNumber : public AtModelFloat {
public:
    ~AtModelNumber() override;
    void Create(uintptr_t record) override;
    uint32_t icon = 0, iconMode = 0;
    int32_t  iconCell = -1;
};
// The digit cells of a number: slot count and cells in order (sign first,
// then the digits from the most significant; at most 5 digits).
uint32_t AtModelNumberGlyphs(int32_t number, uint32_t cells[6]);
// Material letter A..E (0..4) for a kind, number and the source's standing.
uint32_t AtModelNumberMaterialIndex(int32_t kind, int32_t number, bool sourceHostile);
constexpr uint32_t AT_DIGIT_FILES[5] = {265565, 265566, 265569, 265567, 265568};

class AtModelText : public AtModelFloat {
public:
    void Create(uintptr_t record) override;
    void OnText(const char16_t* text);
    Array<char16_t> text{128};
    int32_t         mark = -1;
    uint32_t        textColour = 0, textStyle = 0;
};

// Frame procedures given to FrameCreate by the game view.
uint32_t AtFloatFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t AtModelNumberFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t AtModelTextFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t AtModelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Sideways spread of a new float against the float list (gap g).
void     AtFloatSpread(AtFloat* o, float gap);
void     AtFloatListInit();
uint32_t AtFloatListCount();
AtFloat* AtFloatListFirst();
AtFloat* AtFloatListNext(const AtFloat* o);
// Digit cells, icon image list and the five materials (once), and the
// curve sets; the shutdown releases materials and the image list.
void AtModelNumberInit();
void AtModelNumberShutdown();
void AtModelInit();
