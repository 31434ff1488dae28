// Placeholder for the props layer's model lookup until the props layer is
// built: no prop has a model, unless a test gives one to a prop index.
#pragma once
#include <cstdint>

struct PropsLayer;
struct HModelRec;
using HModel = HModelRec*;

// A duplicated reference to the model of prop `index` (the caller closes
// it), or none when the prop has no model yet.
HModel PropsGetModel(PropsLayer* props, uint32_t index);

// For tests: the model prop `index` answers with (one reference held, none
// to clear); at most a few props.
void PlaceholderPropsSetModel(uint32_t index, HModel model);
