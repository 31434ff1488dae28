// A test's body for a character view: it becomes the character's own form
// (the model, the composite the view comes back to from a transformation,
// and, unless `withSet` is false, the animation set of that model) in place
// of the form the view was built with.
#pragma once
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Model/PlaceholderModels.h"

namespace avtest {

inline void GiveBody(CharView* v, HModel body, bool withSet = true) {
    AgentViewSetModel(v, body);
    ModelClose(v->composite);
    v->composite = ModelAddRef(body);
    AnimSetRelease(v->animSet);
    v->animSet = withSet ? AnimSetAcquire(body, 0) : nullptr;
}

}  // namespace avtest
