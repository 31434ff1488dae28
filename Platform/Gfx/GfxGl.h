// The OpenGL executor of the Direct3D-shaped device: draws what the device
// core records on an OpenGL 3.3 core context, either headless (EGL on the
// surfaceless platform) or in a window of the window layer. Resources are
// mirrored into GL objects when first used and again after they change; the
// fixed-function pipeline becomes generated GLSL, shader token streams are
// translated to GLSL, both cached.
//
// Which execution a new device gets is a setting: GfxSetExecution, or the
// environment variable VELMORA_GFX ("window", "headless" or "none"); without
// either, devices record calls only.
#pragma once

#include "Platform/Gfx/GfxCore.h"

#include <cstdint>
#include <string>
#include <vector>

enum class GfxExecution : uint32_t { None = 0, Headless = 1, Window = 2 };

// The execution new devices get: the value set by GfxSetExecution, else
// VELMORA_GFX, else None. An unknown VELMORA_GFX value is logged and taken
// as None.
GfxExecution GfxExecutionSetting();
void GfxSetExecution(GfxExecution execution);
void GfxClearExecutionSetting();

// Attaches an OpenGL executor to a device (the device owns it). False, with
// the reason in `why` and in the log, when no context can be made; the
// device then keeps working without drawing.
bool GfxGlAttach(GfxDevice* device, GfxExecution execution, std::string* why = nullptr);
// Attaches what GfxExecutionSetting names (nothing for None).
void GfxGlAttachBySetting(GfxDevice* device);
// True when an executor of this module draws for the device.
bool GfxGlAttached(GfxDevice* device);

// Raw read-back: the pixels of a colour surface (render target, back buffer
// or any lockable surface) as A8R8G8B8 words, top row first. The executor
// first brings the surface memory up to date. False for formats without a
// colour unpacking (depth, compressed).
bool GfxReadPixels(GfxDevice* device, GfxSurface* surface, std::vector<uint32_t>* argb);

// Statistics for tests and benchmarks.
struct GfxGlStats {
    uint64_t programsBuilt;      // fixed-function and translated programs linked
    uint64_t programsReused;     // draws that found their program in the cache
    uint64_t textureUploads;     // texture levels sent to GL
    uint64_t bufferUploads;      // buffer ranges sent to GL
    uint64_t bufferOrphans;      // discards that gave a buffer new storage
    uint64_t draws;              // draws issued to GL
    uint64_t skippedDraws;       // draws refused (untranslatable shader, ...)
    uint64_t compileMessages;    // stages the driver compiled with a message (warning or error)
};
bool GfxGlGetStats(GfxDevice* device, GfxGlStats* stats);

// Every GLSL program text the executors of this process generated (vertex
// and fragment stage, each once), for checks by an outside compiler.
struct GfxGlSource {
    bool vertex;
    std::string text;
};
const std::vector<GfxGlSource>& GfxGlGeneratedSources();

// Translates a shader token stream to GLSL (version 330 core) on its own, as
// the executor does. False with the reason for streams it cannot translate.
bool GfxGlTranslateShader(const uint32_t* tokens, size_t count, std::string* glsl, std::string* why);
