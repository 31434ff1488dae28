// Draw batch helpers of the Direct3D 9 back end: the regrouping of draw items
// by vertex format, the oblique near plane for adapters without programmable
// clip planes, and the shadowed upload of vertex shader constants.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Dx9/Dx9Shader.h"

// One collected draw item as the regrouping sees it: its vertex format word
// and its state group number (items arrive in batch order).
struct Dx9DrawItemKey {
    uint32_t fvf;
    uint32_t stateGroup;
};

// The order in which the items are drawn: inside a state group up to three
// chains, one per vertex format word, keep items of one format together in
// their order; a format that finds no chain of its own or free chain goes into
// a fourth chain. A group's chains are closed in order 0-3 when the group
// number changes and at the end.
std::vector<uint32_t> Dx9DrawRegroup(const std::vector<Dx9DrawItemKey>& items);

// 4 x 4 inverse by cofactors (row-major). A matrix whose determinant is at
// most 1e-8 in magnitude gives the zero matrix and false. The magnitude
// matters: mirrored views (reflections) have negative determinants.
bool Dx9DrawInvert(const float m[16], float out[16]);

// The projection replaced so that clip-space z is the signed distance to the
// world-space plane (a, b, c, d): the near-plane test then clips at it.
void Dx9DrawObliqueProjection(const float view[16], const float projection[16], const float plane[4],
                              float out[16]);

// Vertex shader constants by register word {first register | count << 16}:
// registers above 52 are written directly; registers 0-52 are compared with
// their shadow row by row and all rows of the word are written only when one
// differs; the shadow follows.
void Dx9DrawUploadVertexConstants(Dx9ShaderState* s, uint32_t regWord, const float* values);

// One pixel shader constant register with a shadow compare.
void Dx9DrawUploadPixelConstant(Dx9ShaderState* s, uint32_t reg, const float values[4]);
