// The agent world of ArchiveWorld with gadget and item agents beside the
// characters, the item client's context to know items, and the gadget kinds
// and match teams of the subsystem-9 placeholder; log lines of level 2 and
// up are kept.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/GadgetView.h"
#include "Engine/AgentView/ItemView.h"
#include "Tests/Engine/AgentView/AvArchiveWorld.h"

namespace avtest {

// An agent of a client kind (gadget or item) at (x, y) on plane 0.
inline void AddObjectAgent(AgentId id, uint32_t kind, float x, float y, AgClientKey key = 1) {
    AgAddInfo i{};
    i.id = id;
    i.key = key;
    i.kind = kind;
    i.radius = 20;
    i.innerRadius = 10;
    i.facingX = 1;
    i.position = PathPoint{x, y, 0, 0};
    AgAddAgent(i);
}

inline std::vector<std::string> g_objectLog;
inline void KeepObjectLog(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_objectLog.push_back(s);
}

class ObjectWorld : public ArchiveWorld {
protected:
    void SetUp() override {
        ArchiveWorld::SetUp();
        AgRegisterClient(AG_CLIENT_GADGET, agtest::RecordingClient);
        PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
        ConstPlaceholderReset();
        g_objectLog.clear();
        LogAddSink(KeepObjectLog);
    }
    void TearDown() override {
        LogRemoveSink(KeepObjectLog);
        // The views' shutdown goes without the item client (the views and
        // the item agents' records do not need it to go).
        ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
        PropSetSlot(ITEMCLI_SLOT, nullptr);
        ArchiveWorld::TearDown();
        ConstPlaceholderReset();
    }
    // A complete item of the item client: model file, class, colour word,
    // flag word and name (its label and selection name here).
    static void KnowItem(uint32_t id, uint32_t file, uint32_t itemClass, uint32_t flags = 0, uint32_t colour = 0,
                         const std::u16string& name = u"item") {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, file, itemClass, 0, colour, 1, 0, flags, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, 1, name, {});
    }
    // An item agent at (x, y) and its view, which the item client asks for
    // when the agent world tells it of the agent.
    static ItemView* MakeItem(AgentId agent, uint32_t item, float x = 0, float y = 0) {
        AddObjectAgent(agent, AG_CLIENT_ITEM, x, y, item);
        AgDeliverEvents();
        return static_cast<ItemView*>(AvItemViewGet(agent));
    }
    // A gadget kind whose model is the file (scale in percent).
    static void Kind(uint32_t kind, uint32_t file, uint32_t flags = 0x2, uint8_t scale = 100) {
        GdCliPlaceholderSetKind(kind, {file, flags, scale, 0});
    }
    static GadgetView* MakeGadget(AgentId agent, uint32_t kind, float x = 0, float y = 0) {
        AddObjectAgent(agent, AG_CLIENT_GADGET, x, y);
        AvGadgetCreate(agent, kind);
        return static_cast<GadgetView*>(AvGadgetViewGet(agent));
    }
    static bool Logged(const std::string& text) {
        for (const std::string& l : g_objectLog)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace avtest
