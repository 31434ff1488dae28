// Inside the OpenGL executor: the GL declarations, the context, the format
// table, the fixed-function program key and the program generators. Only
// the executor's own files include this header.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "Platform/Gfx/GfxCore.h"
#include "Platform/Gfx/GfxGl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlatWindow;

// S3TC formats (an extension llvmpipe and every desktop driver offer).
constexpr GLenum GfxGlDxt1 = 0x83F1, GfxGlDxt3 = 0x83F2, GfxGlDxt5 = 0x83F3;

// One GL context: EGL surfaceless (headless) or a window's.
class GfxGlContext {
public:
    // In a window: the device's own `window` when OpenGL may draw it, else a
    // window of the context's own.
    static std::unique_ptr<GfxGlContext> Create(GfxExecution execution, int width, int height, std::string* why,
                                                PlatWindow* window = nullptr);
    ~GfxGlContext();
    void MakeCurrent();
    void Swap();
    bool Windowed() const { return m_window != nullptr; }
    void WindowSize(int* w, int* h) const;

private:
    GfxGlContext() = default;
    PlatWindow* m_window = nullptr;
    bool        m_ownsWindow = false;
    void* m_display = nullptr;
    void* m_context = nullptr;
};

// How a Direct3D format is held in GL.
struct GfxGlFormat {
    GLenum internal, format, type;
    GLint swizzle[4];     // GL_RED.. / GL_ZERO / GL_ONE
    bool compressed;
    bool depth;
};
// Null for formats the executor cannot hold.
const GfxGlFormat* GfxGlFormatOf(D3DFORMAT format);

// One vertex input as the executor binds it.
struct GfxGlInput {
    uint8_t usage, usageIndex, type, stream;
    uint16_t offset;
    int16_t reg;       // Direct3D 8 declaration register, -1 when bound by usage
};
// The inputs of an FVF code.
std::vector<GfxGlInput> GfxGlInputsOfFvf(uint32_t fvf);
// Size, GL type and normalisation of a declaration type.
bool GfxGlDeclType(uint8_t type, GLint* size, GLenum* glType, GLboolean* normalised, bool* integer);

// What the generated fixed-function program depends on (everything else
// travels in the uniform block). Zero-filled, compared and hashed as bytes.
struct GfxFfKey {
    uint8_t rhw;               // pre-transformed positions
    uint8_t normal, diffuse, specular, psize;
    uint8_t weights;           // blend weights in the vertex (0-3)
    uint8_t blend;             // vertex blend matrices used beyond the first (0-3)
    uint8_t texSets;           // texture coordinate sets in the vertex
    uint8_t texSize[8];        // components of each set
    uint8_t lighting, localViewer, normalize, specularEnable, colorVertex;
    uint8_t diffuseSrc, ambientSrc, specularSrc, emissiveSrc;
    uint8_t lightType[8];      // 0 off, else D3DLIGHTTYPE
    uint8_t fogEnable, fogVertex, fogTable, rangeFog;
    uint8_t alphaFunc;         // 0: no alpha test, else D3DCMPFUNC
    uint8_t clipMask;
    uint8_t flat;
    uint8_t pointSprite, pointScale;
    uint8_t pad0[2];
    struct Stage {
        uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3], resultArg;
        uint8_t texKind;       // 0 none, 1 2D, 2 cube
        uint8_t texIndex;      // coordinate set
        uint8_t texGen;        // D3DTSS_TCI_* >> 16
        uint8_t ttff;          // transform count (0 off)
        uint8_t projected;
        uint8_t pad[2];
    } stage[8];
};
static_assert(sizeof(GfxFfKey) % 4 == 0);

// The uniform block every fixed-function program reads (std140).
struct GfxFfBlock {
    float wv[4][16];           // world x view, per blend matrix
    float nrm[4][16];          // their inverse transposes (normals)
    float proj[16];
    float tex[8][16];
    float lightDiffuse[8][4], lightSpecular[8][4], lightAmbient[8][4];
    float lightPos[8][4], lightDir[8][4], lightAtt[8][4], lightSpot[8][4];
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4], matPower[4];
    float ambient[4], fogColor[4], fogParams[4], tfactor[4], alphaRef[4];
    float clip[6][4];
    float viewport[4];         // x, y, width, height of the viewport
    float halfPixel[4];        // 1 / width, 1 / height
    float bump[8][4];          // BUMPENVMAT00 01 10 11
    float bumpLum[8][4];       // BUMPENVLSCALE, BUMPENVLOFFSET
    float point[4];            // size, min, max, viewport height
    float pointScale[4];       // A, B, C
    float stageConst[8][4];
};

// The GLSL of a fixed-function program.
void GfxGlFixedSource(const GfxFfKey& key, std::string* vertex, std::string* fragment);
const char* GfxGlFfBlockGlsl();

// A translated shader: its GLSL and what binding it needs.
struct GfxGlShaderOut {
    std::string glsl;
    bool vertex;
    uint32_t version;          // the version token
    // Vertex shaders: usage (or register) each input register v# is bound by.
    struct Input {
        int reg;
        uint8_t usage, usageIndex;
        bool declared;         // from a dcl instruction (else the register number is the binding)
    };
    std::vector<Input> inputs;
    // Pixel shaders: the sampler kind (1 2D, 2 cube, 0 unused) of each sampler.
    uint8_t samplers[16];
    // Vertex shader outputs written (bit 0 oD0, 1 oD1, 2.. oT0.., 10 fog, 11 point size).
    uint32_t outputs;
};
// `cubeUnits`: the texture stages holding cube maps, which a ps 1.x `tex`
// samples in three dimensions (those programs name no sampler kinds).
bool GfxGlTranslate(const uint32_t* tokens, size_t count, GfxGlShaderOut* out, std::string* why,
                    uint32_t cubeUnits = 0);

void GfxGlRecordSource(bool vertex, const std::string& text);
