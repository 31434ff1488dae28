// The guild pages' window tests: each runs with the guild client reset, the
// request list made and a window state of its own (one already there is
// kept and reused), and destroys its page before all that is undone.
#pragma once
#include "Client/State/GuCli.h"
#include "Engine/Frame/Frame.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildTransaction.h"

namespace guildtest {

class GuildPageTest : public gmwindowtest::WindowTest {
protected:
    FrameId page = 0;
    bool    made_ = false;
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        GuCliReset();
        GuildRequestListCreate();
        made_ = !GuildWindowStateExists();
        if (made_) GuildWindowStateCreate();
    }
    void TearDown() override {
        if (FrameIsValid(page)) FrameDestroy(page);
        GuildRequestListDestroy();
        GuCliReset();
        TearDownPage();
        if (made_) GuildWindowStateDestroy();
        gmwindowtest::WindowTest::TearDown();
    }
    // What a page's test undoes after the guild client's reset and before
    // the window state goes.
    virtual void TearDownPage() {}
};

}  // namespace guildtest
