// An agent world with the agent views running over a scratch archive that
// model files can be put into (and arrive in later), for the views'
// companions that load models: ghosts, link objects and effects.
#pragma once
#include "Tests/Engine/AgentView/CharViewBody.h"
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Support/TestScratch.h"

namespace avtest {

// The water the map answers: its surface altitude (the water layer's, kept
// by a still rest level in the environment's default set) and its kind.
inline void SetWater(float height, uint32_t kind) {
    MapObject* map = MapGetInstalled();
    if (!map) return;
    if (map->water) map->water->height = height;
    if (Environment* env = map->environment) {
        for (EnvSet* s : {&env->currentSet, &env->defaultArea.set}) {
            s->waterKind = kind;
            s->waterLevel = -height;
            s->waveHeight = 0;
        }
    }
}

class ArchiveWorld : public agtest::AgWorldFixture {
protected:
    TestScratch   scratch_{"avworld"};
    std::optional<AvTestContext> context_;
    HArchive      archive_ = nullptr;
    Array<HandleRecord*> list_;
    ArchiveWorld() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    // The archive opens outside any event context; the agent world lives in one.
    void SetUp() override {
        archive_ = FileOpenArchive(scratch_.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                   nullptr);
        ASSERT_NE(archive_, nullptr);
        FileSetDefaultArchive(archive_);
        context_.emplace();
        AgWorldFixture::SetUp();
        AvInit();
    }
    void TearDown() override {
        AvShutdown();
        ArrayDestroy(&list_);
        avtest::SetWater(0, 0);
        AgWorldFixture::TearDown();
        context_.reset();
        FileSetDefaultArchive(nullptr);
        HandleClose(archive_);
    }
    static std::u16string Name(uint32_t id) {
        char16_t n[4];
        FileNameFromId(id, n);
        return n;
    }
    static void Put(uint32_t id, const std::string& text) {
        HFile f = FileOpen(Name(id).c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, text.data(), uint32_t(text.size()));
        HandleClose(f);
    }
    static HModel Describe(const char* text) {
        HModel m = ModelCreateFromDescription(text, uint32_t(std::strlen(text)));
        EXPECT_NE(m, nullptr);
        return m;
    }
    // A character view at (x, y) standing 100 high, its model with a hand
    // point, without an animation set.
    static CharView* Char(AgentId id, float x, float y,
                          const char* body = "bounds 1 30 100 0\nlink 0x5F19EA9B 10 0 -60\n") {
        agtest::AddCharacterAgent(id, x, y);
        CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, 1, 0});
        HModel m = Describe(body);
        avtest::GiveBody(v, m, false);
        ModelClose(m);
        v->position = {x, y, 0};
        return v;
    }
    // One frame of the companions: the trigger clock, the waiting effects,
    // then the ghosts' draw.
    void Frame(float dt) {
        AvTriggerUpdate(dt);
        PendingGhostUpdate();
        ArrayTruncate(&list_, 0);
        AvGhostDraw(&list_, dt);
    }
};

}  // namespace avtest
