// The camera controllers: one class per camera mode, deciding every frame
// where the rig looks (target point, facing vector, follow rate, yaw,
// distance and zoom limits). The manager creates the controller of the
// current mode, forwards drags, wheel notches and buffs to it, calls its
// update once per frame and detaches and deletes it on a mode change.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Ui/Game/Camera/GmCamRig.h"

class CGmCamController {
public:
    virtual ~CGmCamController() = default;
    // 1 when it produced a view, 0 when it did not.
    virtual int  Update(GmCamRig* rig, float dt, uint32_t agent) = 0;
    virtual void BuffAdded(uint32_t skillId);
    virtual void Detach(GmCamRig* rig);
    virtual void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]);
    virtual void Wheel(GmCamRig* rig, int32_t notches);
    virtual void BuffRemoved(uint32_t skillId);
};

// The follow target of modes 0, 4, 5 and 6 and the buffs they track.
struct GmCamFollowState {
    bool raised = false;  // buff 2504: framed from ahead and above
    bool lifted = false;  // buff 3401
};

// The four cameras that follow the character (modes 0, 4, 5 and 6) track
// the buffs that change their framing.
class CGmCamFollowBase : public CGmCamController {
public:
    void BuffAdded(uint32_t skillId) override;
    void BuffRemoved(uint32_t skillId) override;
    GmCamFollowState buffs;
};

class CGmCamFollow final : public CGmCamFollowBase {
public:
    CGmCamFollow(GmCamRig* rig, uint32_t lookAt);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Detach(GmCamRig* rig) override;
    void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) override;
    void Wheel(GmCamRig* rig, int32_t notches) override;
    uint32_t lookAt;
    bool aligned = true;
};

class CGmCamCinematic final : public CGmCamController {
public:
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Drag(GmCamRig*, uint32_t, const float[2]) override {}
    void Wheel(GmCamRig*, int32_t) override {}
    bool fovLogged = false;  // a bad field of view from the cinematic is said once
};

class CGmCamOrbit final : public CGmCamController {
public:
    CGmCamOrbit(GmCamRig* rig, const Vec2& facing);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Detach(GmCamRig* rig) override;
    void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) override;
    void Wheel(GmCamRig* rig, int32_t notches) override;
    float startFacing;
    float direction;
    float orbiting = 1.0f;
    float heightOffset = 0;
};

class CGmCamFreeFly final : public CGmCamController {
public:
    explicit CGmCamFreeFly(GmCamRig* rig);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Detach(GmCamRig* rig) override;
    void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) override;
    void Wheel(GmCamRig* rig, int32_t notches) override;
    // The view as one chat line, for placing cameras by hand.
    void Print(const GmCamRig* rig);
    Vec3  focus;
    float moveSpeed = 50, turnSpeed = 50;
    bool  printed = false;
};

class CGmCamSteer final : public CGmCamFollowBase {
public:
    CGmCamSteer(GmCamRig* rig, uint32_t lookAt);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Detach(GmCamRig* rig) override;
    void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) override;
    void Wheel(GmCamRig*, int32_t) override {}
    uint32_t lookAt;
    bool keepView;
};

class CGmCamWalk final : public CGmCamFollowBase {
public:
    explicit CGmCamWalk(GmCamRig* rig);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Detach(GmCamRig* rig) override;
    void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) override;
    void Wheel(GmCamRig* rig, int32_t notches) override;
    float seconds = 0;
};

class CGmCamMouseWalk final : public CGmCamFollowBase {
public:
    explicit CGmCamMouseWalk(GmCamRig* rig);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Detach(GmCamRig* rig) override;
    void Drag(GmCamRig*, uint32_t, const float[2]) override {}
    void Wheel(GmCamRig*, int32_t) override {}
};

// What the two observer cameras share: the watched agent, or the ground
// point of the watched marker without one, and their own target smoother.
class CGmCamObserverBase : public CGmCamController {
public:
    void Detach(GmCamRig* rig) override;
    uint32_t agent = 0;
    Vec3 markerGoal{0, 0, 0};
    GmCamPosSmoother smoother;
};

class CGmCamObserve final : public CGmCamObserverBase {
public:
    CGmCamObserve(GmCamRig* rig, uint32_t agent, uint32_t marker);
    int Update(GmCamRig* rig, float dt, uint32_t agent) override;
};

class CGmCamObserveGroup final : public CGmCamObserverBase {
public:
    CGmCamObserveGroup(GmCamRig* rig, uint32_t agent, uint32_t marker);
    int Update(GmCamRig* rig, float dt, uint32_t agent) override;
    float yawSpeed = 1.0f, targetSpeed = 1.0f;
    Array<uint32_t> agents{64};
};

class CGmCamPair final : public CGmCamController {
public:
    explicit CGmCamPair(GmCamRig* rig);
    int  Update(GmCamRig* rig, float dt, uint32_t agent) override;
    void Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) override;
    void Wheel(GmCamRig* rig, int32_t notches) override;
    bool aligned = true;
};

// Buff skill ids the follow modes react to.
constexpr uint32_t kGmCamSkillRaised = 2504, kGmCamSkillLifted = 3401;
