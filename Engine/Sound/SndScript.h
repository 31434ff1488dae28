// Sound scripts: compiled byte code stored as a chunked sound file (type 8)
// that chooses and plays other sound files with varied level, pan and pitch,
// envelopes, loops and timed plays, starts and stops music, waits, shares
// variables and triggers with game code, picks an environment preset and
// ramps mixer and environment levels.
//
// The sound cache loads a script's code once (`SndScriptLoad`); each play of
// it makes a context (`SndScriptCreateContext`) that its owning sound runs
// whenever it is due (`SndScriptRun`). Everything runs on the thread of the
// main event context; nothing is locked.
//
// Byte code is never checked at load: every test happens while running. A
// bad opcode or a truncated instruction stops the script, a run executes at
// most 499 instructions, and stack and operand faults are absorbed (see
// SndScript.cpp), so no script file can crash or hang the client.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct HandleRecord;
struct SndPlayDesc;
using HSndScriptCode = HandleRecord*;  // type name "HSndScriptCode", access key 'scod'
using HSndScript = HandleRecord*;      // type name "HSndScriptContext", access key 'sctx'

// The byte code's opcodes.
enum SndScriptOp : uint8_t {
    SND_OP_LOAD, SND_OP_STORE, SND_OP_PUSH, SND_OP_DROP, SND_OP_ADD, SND_OP_SUB, SND_OP_LESS,
    SND_OP_JUMP_IF_ZERO, SND_OP_JUMP_IF_NOT_ZERO, SND_OP_JUMP, SND_OP_END, SND_OP_WAIT, SND_OP_RANDOM,
    SND_OP_PLAY, SND_OP_PAN, SND_OP_VOLUME, SND_OP_PITCH, SND_OP_MODE_3D, SND_OP_SKIP, SND_OP_REPEAT,
    SND_OP_LEVEL_POINT, SND_OP_PAN_POINT, SND_OP_PITCH_POINT, SND_OP_LEVEL, SND_OP_CATEGORY,
    SND_OP_MUSIC_MODE, SND_OP_MUSIC, SND_OP_WAIT_CHILDREN, SND_OP_EQUAL, SND_OP_PRESET,
    SND_OP_MUSIC_PLAYING, SND_OP_STOP_MUSIC, SND_OP_SET_MUSIC_MODE, SND_OP_IS_RAISED, SND_OP_MUSIC_TRACK,
    SND_OP_MUSIC_TRACK_BIT, SND_OP_METER, SND_OP_TRIGGER, SND_OP_FADE_MUSIC, SND_OP_RANDOM_OTHER,
    SND_OP_NOT_EQUAL, SND_OP_CATEGORY_RAMP, SND_OP_ENVIRONMENT_RAMP, SND_OP_DISTANCE, SND_OP_SET_PARAM,
    SND_OP_GET_PARAM, SND_OP_SET_GLOBAL, SND_OP_GET_GLOBAL,
    SND_OP_COUNT  // 48: this and above are invalid
};

// Seeds the generator every script's random instructions draw from.
void SndScriptSeed(uint32_t seed);

// The code of a script file: `data` is the whole chunked file (the caller
// keeps it); chunk 1 is the string table, chunk 2 the byte code. `name` is
// the script's file name: strings name files beside it, unless it is an
// archive file id. A file that is not a chunked file at all is refused
// (logged, null).
HSndScriptCode SndScriptLoad(const void* data, uint32_t size, const char16_t* name);

// A running context of `code` for one play: the play's flags (only the raised,
// meter, timed-group and fire-and-forget bits carry over), its position and
// distance scale.
HSndScript SndScriptCreateContext(HSndScriptCode code, const Vec3& position, float distanceScale, uint32_t flags);

// Runs the context until it waits: the milliseconds until it wants to run
// again, or 0 once it has ended and holds no child sound and no music.
uint32_t SndScriptRun(HSndScript script);
// Stops the script, stops every child with the fade and releases it and the
// music stream.
void     SndScriptStop(HSndScript script, uint32_t fadeMs);
// Releases the children and the music (without stopping them) and starts the
// code again from its first instruction with a clean stack and locals; the
// parameters, the preset and the play description stay.
void     SndScriptRestart(HSndScript script);
void     SndScriptSetParam(HSndScript script, uint32_t key, uint32_t value);
void     SndScriptSetPosition(HSndScript script, const Vec3& position);
void     SndScriptSetVolume(HSndScript script, float volume);
// The first non-zero amplitude among the children, in play order, else 0.
float    SndScriptGetLevel(HSndScript script);
// 1 once after the script chose a preset (and clears the mark), else 0.
uint32_t SndScriptTakePresetChange(HSndScript script);
// The chosen environment preset, -1 until the script chose one.
int32_t  SndScriptGetPreset(HSndScript script);

// For tests: the description the context's next play will use, and the
// number of child sounds it holds.
const SndPlayDesc* SndScriptDescForTests(HSndScript script);
uint32_t           SndScriptChildCountForTests(HSndScript script);
