// The map's outside-path-library object: the binding world of its
// "PathEngine" chunk (active only when the library is configured and the
// chunk holds a mesh the library took).
#pragma once

struct PeWorld;

struct PathEngineLayer {
    PeWorld* world;
};
