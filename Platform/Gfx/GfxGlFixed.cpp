// The fixed-function pipeline as generated GLSL: the vertex stage
// (transforms, vertex blending, Direct3D's lighting equations, texture
// coordinate generation and transforms, vertex fog, point size) and the
// pixel stage (the texture-stage operations of every stage, specular add,
// vertex and table fog, alpha test). Values travel in the uniform block;
// the key holds what changes the code.
#include "Platform/Gfx/GfxGlPrivate.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Builds the GLSL text of both shader stages from a key, appending a line only when the key calls
// for it, so equal keys give equal text. The vertex half leaves colours, coordinates, fog and
// depth in the vD0, vD1, vT, vFog and vEyeZ outputs, and the pixel half declares the same names as
// inputs. Arg turns a stage argument into a GLSL expression, Op joins such expressions into one
// operation, and FogFactor serves both halves. Matrices, lights and other numbers stay in the
// uniform block, whose text heads both shaders and whose size must match the C++ struct.
constexpr uint32_t kTopSelect1 = 2, kTopSelect2 = 3, kTopModulate = 4, kTopModulate2x = 5, kTopModulate4x = 6,
                   kTopAdd = 7, kTopAddSigned = 8, kTopAddSigned2x = 9, kTopSubtract = 10, kTopAddSmooth = 11,
                   kTopBlendDiffuseAlpha = 12, kTopBlendTextureAlpha = 13, kTopBlendFactorAlpha = 14,
                   kTopBlendTextureAlphaPm = 15, kTopBlendCurrentAlpha = 16, kTopPremodulate = 17,
                   kTopModAlphaAddColor = 18, kTopModColorAddAlpha = 19, kTopModInvAlphaAddColor = 20,
                   kTopModInvColorAddAlpha = 21, kTopBump = 22, kTopBumpLum = 23, kTopDot3 = 24,
                   kTopMultiplyAdd = 25, kTopLerp = 26;

// The format attribute lets the compiler check the arguments against the format string, which
// matters as nearly every shader line passes through here.
void Add(std::string* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string* s, const char* fmt, ...) {
    // One call can add at most 1023 characters, and vsnprintf cuts the rest without a sign. Long
    // text such as the uniform block is therefore appended directly.
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    *s += buf;
}

// A stage argument as GLSL.
std::string Arg(uint32_t a, int stage) {
    std::string v;
    // The low bits choose the source and the flag bits are applied to it afterwards. The "cur" and
    // "tmp" names are locals of the generated main, so the text is only valid inside the pixel
    // stage.
    switch (a & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "vD0"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = "tx" + std::to_string(stage); break;
    case D3DTA_TFACTOR: v = "tfactor"; break;
    case D3DTA_SPECULAR: v = "vD1"; break;
    case D3DTA_TEMP: v = "tmp"; break;
    case D3DTA_CONSTANT: v = "stageConst[" + std::to_string(stage) + "]"; break;
    default: v = "vec4(0.0)"; break;
    }
    // Replication comes before the complement, so with both flags tfactor becomes (vec4(1.0) -
    // vec4((tfactor).a)), which is one minus alpha in all four channels.
    if (a & D3DTA_ALPHAREPLICATE)
        v = "vec4((" + v + ").a)";
    if (a & D3DTA_COMPLEMENT)
        v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One operation; `sw` is ".rgb" or ".a", a0..a2 the arguments.
std::string Op(uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2, const char* sw,
               int stage) {
    // The inner brackets keep the swizzle on the whole argument, since an argument can itself be a
    // subtraction. The result of Op has no outer brackets, so it must be used as a complete
    // right-hand side and not pasted into a larger expression.
    auto s = [&](const std::string& x) { return "(" + x + ")" + sw; };
    const std::string tx = "tx" + std::to_string(stage);
    switch (op) {
    case kTopSelect1: return s(a1);
    case kTopSelect2: return s(a2);
    case kTopModulate: return s(a1) + " * " + s(a2);
    case kTopModulate2x: return "2.0 * " + s(a1) + " * " + s(a2);
    case kTopModulate4x: return "4.0 * " + s(a1) + " * " + s(a2);
    case kTopAdd: return s(a1) + " + " + s(a2);
    case kTopAddSigned: return s(a1) + " + " + s(a2) + " - 0.5";
    case kTopAddSigned2x: return "2.0 * (" + s(a1) + " + " + s(a2) + " - 0.5)";
    case kTopSubtract: return s(a1) + " - " + s(a2);
    // Adds and then takes away the product, so the sum of two values in 0..1 never passes 1: 0.5
    // and 0.5 give 0.75.
    case kTopAddSmooth: return s(a1) + " + " + s(a2) + " - " + s(a1) + " * " + s(a2);
    // GLSL's mix returns its first operand at factor 0, so argument 2 goes first and argument 1
    // wins at full alpha. The other blends and the lerp use the same order.
    case kTopBlendDiffuseAlpha: return "mix(" + s(a2) + ", " + s(a1) + ", vD0.a)";
    case kTopBlendTextureAlpha: return "mix(" + s(a2) + ", " + s(a1) + ", " + tx + ".a)";
    case kTopBlendFactorAlpha: return "mix(" + s(a2) + ", " + s(a1) + ", tfactor.a)";
    // Argument 1 is not scaled by the texture alpha here, unlike in the plain blend, because
    // premultiplied colour already contains it.
    case kTopBlendTextureAlphaPm: return s(a1) + " + " + s(a2) + " * (1.0 - " + tx + ".a)";
    case kTopBlendCurrentAlpha: return "mix(" + s(a2) + ", " + s(a1) + ", cur.a)";
    case kTopPremodulate: return s(a1);
    case kTopModAlphaAddColor: return s(a1) + " + (" + a1 + ").a * " + s(a2);
    case kTopModColorAddAlpha: return s(a1) + " * " + s(a2) + " + (" + a1 + ").a";
    case kTopModInvAlphaAddColor: return s(a1) + " + (1.0 - (" + a1 + ").a) * " + s(a2);
    case kTopModInvColorAddAlpha: return "(1.0 - " + s(a1) + ") * " + s(a2) + " + (" + a1 + ").a";
    // Gives a scalar whatever the swizzle. Subtracting 0.5 from each channel and scaling by 4
    // undoes the packing of signed vectors: (0.5, 0.5, 1.0) with itself gives 4 * 0.25 = 1.
    case kTopDot3: return "clamp(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5), 0.0, 1.0)";
    case kTopMultiplyAdd: return s(a0) + " + " + s(a1) + " * " + s(a2);
    case kTopLerp: return "mix(" + s(a2) + ", " + s(a1) + ", " + s(a0) + ")";
    // An operation with no case here passes argument 1 through, so the shader still compiles.
    default: return s(a1);
    }
}

// Every member is a vec4, a mat4 or an array of them, so std140 adds no padding and the block can
// be mirrored by a plain struct of floats. The normal matrices are mat4 for the same reason; the
// shader takes their mat3 part. A change of order or size here must be made in GfxFfBlock too.
const char* kBlock = R"(layout(std140) uniform FfBlock {
    mat4 wv[4];
    mat4 nrm[4];
    mat4 proj;
    mat4 texm[8];
    vec4 lightDiffuse[8];
    vec4 lightSpecular[8];
    vec4 lightAmbient[8];
    vec4 lightPos[8];
    vec4 lightDir[8];
    vec4 lightAtt[8];
    vec4 lightSpot[8];
    vec4 matDiffuse;
    vec4 matAmbient;
    vec4 matSpecular;
    vec4 matEmissive;
    vec4 matPower;
    vec4 ambient;
    vec4 fogColor;
    vec4 fogParams;
    vec4 tfactor;
    vec4 alphaRef;
    vec4 clipPlane[6];
    vec4 viewport;
    vec4 halfPixel;
    vec4 bumpMat[8];
    vec4 bumpLum[8];
    vec4 pointParams;
    vec4 pointScale;
    vec4 stageConst[8];
};
)";

// The fog factor of a distance for a fog mode.
void FogFactor(std::string* s, uint32_t mode, const char* d) {
    // Declares fogF in the current GLSL scope, so it can be emitted once per main. The value is
    // not clamped here; both users clamp it. A factor of 1 means no fog.
    switch (mode) {
    case D3DFOG_LINEAR:
        // fogParams holds start in x and end in y. With start 10 and end 50, a distance of 30
        // gives (50 - 30) / 40 = 0.5.
        Add(s, "    float fogF = (fogParams.y - %s) / (fogParams.y - fogParams.x);\n", d);
        break;
    case D3DFOG_EXP: Add(s, "    float fogF = exp(-(%s) * fogParams.z);\n", d); break;
    case D3DFOG_EXP2: Add(s, "    float fogF = exp(-((%s) * fogParams.z) * ((%s) * fogParams.z));\n", d, d); break;
    default: Add(s, "    float fogF = 1.0;\n"); break;
    }
}

}  // namespace

const char* GfxGlFfBlockGlsl() { return kBlock; }

// Counts the floats of the GLSL block group by group: 672 floats, or 2688 bytes. It catches a
// member added on one side only, but not two members that have changed places.
static_assert(sizeof(GfxFfBlock) == (4 * 16 * 2 + 16 + 8 * 16 + 7 * 8 * 4 + 10 * 4 + 6 * 4 + 2 * 4 + 16 * 4 + 2 * 4 + 8 * 4) * 4);

// Replaces whatever the two strings held. The parts are written in the order GLSL needs,
// declarations before main and pv and n before the lighting, clipping and coordinate code that
// reads them. When k.blend is not zero, k.weights must be set as well, or aWeights would be used
// undeclared.
void GfxGlFixedSource(const GfxFfKey& k, std::string* vs, std::string* fs) {
    // The qualifier goes on the colour outputs and on the matching pixel inputs, because GLSL 3.30
    // requires both sides to agree.
    const char* flat = k.flat ? "flat " : "";
    // Vertex stage.
    std::string& v = *vs;
    v = "#version 330 core\n";
    v += kBlock;
    v += "layout(location = 0) in vec4 aPos;\n";
    if (k.normal) v += "layout(location = 1) in vec3 aNormal;\n";
    if (k.diffuse) v += "layout(location = 2) in vec4 aDiffuse;\n";
    if (k.specular) v += "layout(location = 3) in vec4 aSpecular;\n";
    if (k.psize) v += "layout(location = 4) in float aPsize;\n";
    if (k.weights) v += "layout(location = 5) in vec4 aWeights;\n";
    // Coordinate sets start at location 8, after the fixed locations of the other inputs, so set 2
    // is read from location 10.
    for (int i = 0; i < k.texSets; ++i) Add(&v, "layout(location = %d) in vec4 aTex%d;\n", 8 + i, i);
    Add(&v, "%sout vec4 vD0;\n%sout vec4 vD1;\nout vec4 vT[8];\nout float vFog;\nout float vEyeZ;\n", flat, flat);
    v += "out float gl_ClipDistance[6];\n";
    v += "void main() {\n";
    v += k.diffuse ? "    vec4 dcol = aDiffuse;\n" : "    vec4 dcol = vec4(1.0);\n";
    v += k.specular ? "    vec4 scol = aSpecular;\n" : "    vec4 scol = vec4(0.0);\n";
    if (k.rhw) {
        // Positions are already in pixels and aPos.w is 1/w. With a viewport at 0 and 640 wide, x
        // = 320 gives 320 * 2 / 640 - 1 = 0. Everything is multiplied by w because GL divides by
        // it again, which keeps interpolation perspective-correct. A zero aPos.w falls back to w =
        // 1 to avoid the division.
        v += "    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "    vec2 ndc = (aPos.xy - viewport.xy) * 2.0 / viewport.zw - 1.0;\n"
             "    gl_Position = vec4((ndc.x + halfPixel.x) * w, (ndc.y + halfPixel.y) * w, (aPos.z * 2.0 - 1.0) * w, w);\n"
             "    vec4 pv = vec4(0.0, 0.0, w, 1.0);\n"
             "    vec3 n = vec3(0.0);\n"
             "    vD0 = dcol;\n    vD1 = scol;\n";
        // Vertices in screen space have no view position to derive fog from, so the alpha of their
        // specular colour is the fog factor.
        v += k.specular ? "    vFog = aSpecular.a;\n" : "    vFog = 1.0;\n";
        v += "    vEyeZ = w;\n";
    } else {
        if (!k.blend) {
            v += "    vec4 pv = wv[0] * vec4(aPos.xyz, 1.0);\n";
            v += k.normal ? "    vec3 n = mat3(nrm[0]) * aNormal;\n" : "    vec3 n = vec3(0.0);\n";
        } else {
            v += "    float wl = 1.0;\n    vec4 pv = vec4(0.0);\n    vec3 n = vec3(0.0);\n";
            // Runs over k.blend + 1 matrices but reads only k.blend weights; the last matrix gets
            // what is left of 1. With one stored weight of 0.3, matrix 0 counts 0.3 and matrix 1
            // counts 0.7. The block holds four matrices, so k.blend may be at most 3.
            for (int i = 0; i <= k.blend; ++i) {
                if (i < k.blend)
                    Add(&v, "    float w%d = aWeights[%d];\n    wl -= w%d;\n", i, i, i);
                else
                    Add(&v, "    float w%d = wl;\n", i);
                Add(&v, "    pv += w%d * (wv[%d] * vec4(aPos.xyz, 1.0));\n", i, i);
                if (k.normal) Add(&v, "    n += w%d * (mat3(nrm[%d]) * aNormal);\n", i, i);
            }
        }
        // The length test is needed because normalising a zero vector is undefined in GLSL.
        if (k.normalize && k.normal) v += "    if (dot(n, n) > 0.0) n = normalize(n);\n";
        // Converts Direct3D clip space to GL's. Depth 0..w becomes -w..w, y is negated to agree
        // with the top-down pixel rows of the screen-space path, and the half-pixel shift is
        // scaled by w so that it survives the divide.
        v += "    vec4 cp = proj * pv;\n"
             "    gl_Position = vec4(cp.x + cp.w * halfPixel.x, -cp.y + cp.w * halfPixel.y, 2.0 * cp.z - cp.w, cp.w);\n";
        // Planes are tested against the view-space position, so clipPlane must hold view-space
        // equations. Only planes in the mask are written.
        for (int i = 0; i < 6; ++i)
            if (k.clipMask & (1 << i)) Add(&v, "    gl_ClipDistance[%d] = dot(clipPlane[%d], pv);\n", i, i);
        if (k.lighting) {
            // Direct3D view space looks along +z, so the fixed direction towards a distant viewer
            // is -z.
            v += k.localViewer ? "    vec3 V = normalize(-pv.xyz);\n" : "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
            // Selects vertex colour 1 or 2 only if the vertex really has it; otherwise the
            // material value is used, so the text never names an undeclared input.
            auto src = [&](uint32_t which, const char* material) {
                if (k.colorVertex && which == 1 && k.diffuse) return std::string("aDiffuse");
                if (k.colorVertex && which == 2 && k.specular) return std::string("aSpecular");
                return std::string(material);
            };
            Add(&v, "    vec4 Md = %s;\n    vec4 Ma = %s;\n    vec4 Ms = %s;\n    vec4 Me = %s;\n",
                src(k.diffuseSrc, "matDiffuse").c_str(), src(k.ambientSrc, "matAmbient").c_str(),
                src(k.specularSrc, "matSpecular").c_str(), src(k.emissiveSrc, "matEmissive").c_str());
            v += "    vec3 amb = ambient.rgb;\n    vec3 dif = vec3(0.0);\n    vec3 spe = vec3(0.0);\n";
            for (int i = 0; i < 8; ++i) {
                if (!k.lightType[i]) continue;
                // Each light gets its own GLSL block, so names such as L and f can be declared
                // again for the next one.
                Add(&v, "    {\n        vec3 L;\n        float f = 1.0;\n");
                if (k.lightType[i] == D3DLIGHT_DIRECTIONAL) {
                    Add(&v, "        L = -lightDir[%d].xyz;\n", i);
                } else {
                    // Attenuation is 1 / (x + y * d + z * d * d), and nothing beyond the range in
                    // at.w. With factors 1, 0.5 and 0, a distance of 2 gives 0.5. A light exactly
                    // at the vertex gets a zero direction instead of a division by zero.
                    Add(&v,
                        "        vec3 d = lightPos[%d].xyz - pv.xyz;\n"
                        "        float dist = length(d);\n"
                        "        L = dist > 0.0 ? d / dist : vec3(0.0);\n"
                        "        vec4 at = lightAtt[%d];\n"
                        "        f = dist <= at.w ? 1.0 / (at.x + at.y * dist + at.z * dist * dist) : 0.0;\n",
                        i, i);
                    // rho is the cosine of the angle to the spot's axis: full light above sp.x,
                    // none at or below sp.y, and a power curve between. With limits 0.9 and 0.7
                    // and falloff 1, rho = 0.8 gives 0.5. The two outer tests keep pow's base
                    // positive.
                    if (k.lightType[i] == D3DLIGHT_SPOT)
                        Add(&v,
                            "        float rho = dot(-L, lightDir[%d].xyz);\n"
                            "        vec4 sp = lightSpot[%d];\n"
                            "        f *= rho > sp.x ? 1.0 : rho <= sp.y ? 0.0 : pow((rho - sp.y) / (sp.x - sp.y), sp.z);\n",
                            i, i);
                }
                // Ambient light is added even to vertices facing away; diffuse and specular need a
                // positive nl.
                Add(&v,
                    "        amb += lightAmbient[%d].rgb * f;\n"
                    "        float nl = dot(n, L);\n"
                    "        if (nl > 0.0) {\n"
                    "            dif += lightDiffuse[%d].rgb * (nl * f);\n",
                    i, i);
                // A power of zero yields 1 without calling pow, since pow(0, 0) is undefined in
                // GLSL.
                if (k.specularEnable)
                    Add(&v,
                        "            vec3 H = normalize(L + V);\n"
                        "            float nh = max(dot(n, H), 0.0);\n"
                        "            spe += lightSpecular[%d].rgb * ((matPower.x > 0.0 ? pow(nh, matPower.x) : 1.0) * f);\n",
                        i);
                v += "        }\n    }\n";
            }
            v += "    vD0 = clamp(vec4(Me.rgb + Ma.rgb * amb + Md.rgb * dif, Md.a), 0.0, 1.0);\n"
                 "    vD1 = clamp(vec4(Ms.rgb * spe, Ms.a), 0.0, 1.0);\n";
        } else {
            v += "    vD0 = dcol;\n    vD1 = scol;\n";
        }
        v += "    vEyeZ = pv.z;\n";
        // Table fog takes precedence: the pixel stage then computes its own factor from vEyeZ and
        // ignores vFog.
        if (k.fogEnable && k.fogVertex && !k.fogTable) {
            FogFactor(&v, k.fogVertex, k.rangeFog ? "length(pv.xyz)" : "pv.z");
            v += "    vFog = clamp(fogF, 0.0, 1.0);\n";
        } else {
            v += "    vFog = 1.0;\n";
        }
    }
    // Texture coordinates of each stage.
    for (int s = 0; s < 8; ++s) {
        const GfxFfKey::Stage& st = k.stage[s];
        // All eight outputs are written even for unused stages, since an output left unwritten has
        // an undefined value.
        if (!st.texKind && !st.ttff) {
            Add(&v, "    vT[%d] = vec4(0.0, 0.0, 0.0, 1.0);\n", s);
            continue;
        }
        std::string in;
        // Generated coordinates need a view-space position and normal, which screen-space vertices
        // lack, so those fall through to their stored sets.
        if (st.texGen && !k.rhw) {
            switch (st.texGen) {
            case 1: in = "vec4(n, 1.0)"; break;
            case 2: in = "vec4(pv.xyz, 1.0)"; break;
            case 3:
                v += k.localViewer ? "    vec3 E = normalize(-pv.xyz);\n" : "    vec3 E = vec3(0.0, 0.0, -1.0);\n";
                in = "vec4(2.0 * dot(E, n) * n - E, 1.0)";
                break;
            default:
                v += "    vec3 Rs = reflect(normalize(pv.xyz), n);\n"
                     "    float ms = 2.0 * sqrt(Rs.x * Rs.x + Rs.y * Rs.y + (Rs.z + 1.0) * (Rs.z + 1.0));\n";
                in = "vec4(Rs.x / ms + 0.5, -Rs.y / ms + 0.5, 0.0, 1.0)";
                break;
            }
        } else if (st.texIndex < k.texSets) {
            // The component after the last stored one is 1, so a 2D coordinate becomes (x, y, 1,
            // 0) and a texture matrix can translate it through its third column.
            const int n = k.texSize[st.texIndex], i = st.texIndex;
            char buf[96];
            if (n == 1) snprintf(buf, sizeof buf, "vec4(aTex%d.x, 1.0, 0.0, 0.0)", i);
            else if (n == 2) snprintf(buf, sizeof buf, "vec4(aTex%d.xy, 1.0, 0.0)", i);
            else if (n == 3) snprintf(buf, sizeof buf, "vec4(aTex%d.xyz, 1.0)", i);
            else snprintf(buf, sizeof buf, "aTex%d", i);
            in = buf;
        } else {
            in = "vec4(0.0, 0.0, 0.0, 1.0)";
        }
        if (st.ttff && !k.rhw)
            Add(&v, "    vT[%d] = texm[%d] * %s;\n", s, s, in.c_str());
        else
            Add(&v, "    vT[%d] = %s;\n", s, in.c_str());
    }
    v += k.psize ? "    float ps = aPsize;\n" : "    float ps = pointParams.x;\n";
    // Size shrinks with distance through a quadratic: with factors 0, 0 and 1, a point at distance
    // 4 is scaled by sqrt(1/16) = 0.25.
    if (k.pointScale && !k.rhw)
        v += "    float pd = length(pv.xyz);\n"
             "    ps = pointParams.w * ps * sqrt(1.0 / (pointScale.x + pointScale.y * pd + pointScale.z * pd * pd));\n";
    v += "    gl_PointSize = clamp(ps, pointParams.y, pointParams.z);\n";
    v += "}\n";

    // Pixel stage.
    std::string& f = *fs;
    f = "#version 330 core\n";
    f += kBlock;
    Add(&f, "%sin vec4 vD0;\n%sin vec4 vD1;\nin vec4 vT[8];\nin float vFog;\nin float vEyeZ;\n", flat, flat);
    f += "layout(location = 0) out vec4 oColor;\n";
    // The sampler type is part of the generated text, so a change between cube and 2D textures
    // needs a different key.
    for (int s = 0; s < 8; ++s)
        if (k.stage[s].texKind) Add(&f, "uniform %s uTex%d;\n", k.stage[s].texKind == 2 ? "samplerCube" : "sampler2D", s);
    f += "void main() {\n    vec4 cur = vD0;\n    vec4 tmp = vec4(0.0);\n    vec2 bumpOff = vec2(0.0);\n"
         "    float bumpL = 1.0;\n";
    for (int s = 0; s < 8; ++s) {
        const GfxFfKey::Stage& st = k.stage[s];
        // The first disabled stage ends the cascade, and later stages do not run even if they are
        // set up.
        if (st.colorOp == D3DTOP_DISABLE || !st.colorOp) break;
        const bool afterBump = s > 0 && (k.stage[s - 1].colorOp == kTopBump || k.stage[s - 1].colorOp == kTopBumpLum);
        if (st.texKind) {
            std::string c = "vT[" + std::to_string(s) + "]";
            // Divides by the last transformed component: a count of 3 divides by [2], leaving x/z
            // and y/z for the lookup.
            if (st.projected && st.ttff >= 2) c = "(" + c + " / " + c + "[" + std::to_string(st.ttff - 1) + "])";
            if (st.texKind == 2)
                Add(&f, "    vec4 tx%d = texture(uTex%d, %s.xyz);\n", s, s, c.c_str());
            else
                Add(&f, "    vec4 tx%d = texture(uTex%d, %s.xy%s);\n", s, s, c.c_str(), afterBump ? " + bumpOff" : "");
            if (afterBump && k.stage[s - 1].colorOp == kTopBumpLum) Add(&f, "    tx%d.rgb *= bumpL;\n", s);
        } else {
            Add(&f, "    vec4 tx%d = vec4(0.0, 0.0, 0.0, 1.0);\n", s);
        }
        // A bump stage leaves cur alone. Its texel only sets the offset, and optionally the
        // brightness, that the next stage applies to its own lookup, so the order of the stages
        // matters.
        if (st.colorOp == kTopBump || st.colorOp == kTopBumpLum) {
            Add(&f, "    bumpOff = vec2(bumpMat[%d].x * tx%d.x + bumpMat[%d].z * tx%d.y, "
                    "bumpMat[%d].y * tx%d.x + bumpMat[%d].w * tx%d.y);\n", s, s, s, s, s, s, s, s);
            if (st.colorOp == kTopBumpLum)
                Add(&f, "    bumpL = clamp(tx%d.z * bumpLum[%d].x + bumpLum[%d].y, 0.0, 1.0);\n", s, s, s);
            continue;
        }
        const std::string c0 = Arg(st.colorArg[0], s), c1 = Arg(st.colorArg[1], s), c2 = Arg(st.colorArg[2], s);
        const std::string a0 = Arg(st.alphaArg[0], s), a1 = Arg(st.alphaArg[1], s), a2 = Arg(st.alphaArg[2], s);
        // A result sent to tmp leaves cur unchanged for the next stage, which can read either one.
        const char* dst = st.resultArg == D3DTA_TEMP ? "tmp" : "cur";
        Add(&f, "    {\n        vec4 r;\n");
        // The dot product is copied into all four channels, so the stage's alpha operation is not
        // used.
        if (st.colorOp == kTopDot3) {
            Add(&f, "        r = vec4(%s);\n", Op(kTopDot3, c0, c1, c2, ".rgb", s).c_str());
        } else {
            Add(&f, "        r.rgb = %s;\n", Op(st.colorOp, c0, c1, c2, ".rgb", s).c_str());
            if (st.alphaOp == D3DTOP_DISABLE || !st.alphaOp)
                f += "        r.a = cur.a;\n";
            else
                Add(&f, "        r.a = %s;\n", Op(st.alphaOp, a0, a1, a2, ".a", s).c_str());
        }
        // Clamping after each stage keeps the next one's inputs in 0..1, as results such as a
        // doubled modulate can leave that range. The braces let each stage declare its own r.
        Add(&f, "        %s = clamp(r, 0.0, 1.0);\n    }\n", dst);
    }
    // Specular is added after the whole cascade and before fog, so fog also covers highlights.
    // Alpha is untouched.
    if (k.specularEnable) f += "    cur.rgb = clamp(cur.rgb + vD1.rgb, 0.0, 1.0);\n";
    f += "    vec4 color = cur;\n";
    if (k.fogEnable) {
        if (k.fogTable)
            FogFactor(&f, k.fogTable, "abs(vEyeZ)");
        else
            f += "    float fogF = vFog;\n";
        f += "    color.rgb = mix(fogColor.rgb, color.rgb, clamp(fogF, 0.0, 1.0));\n";
    }
    if (k.alphaFunc) {
        static const char* const cmp[] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
        // Alpha is rounded to a whole number in 0..255 before the comparison, so alphaRef.x must
        // be on that scale: 0.5 becomes floor(128.0) = 128. The table is indexed by the D3DCMP
        // value, and zero means no test at all.
        if (k.alphaFunc == D3DCMP_NEVER)
            f += "    discard;\n";
        else if (k.alphaFunc != D3DCMP_ALWAYS && k.alphaFunc <= 8)
            Add(&f, "    if (!(floor(color.a * 255.0 + 0.5) %s alphaRef.x)) discard;\n", cmp[k.alphaFunc]);
    }
    f += "    oColor = color;\n}\n";
}
