// A store page under test beneath an owner frame that answers the pages'
// cart query with the fixture's cart, with the recording file client and
// the store's state reset around each test. A fixture creates its page
// under `owner` and hears the owner's notices through OnOwnerNotice.
#pragma once
#include "Client/Net/DnApi.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreMsg.h"

namespace storetest {

class CartOwnerTest : public StoreFrameTest {
protected:
    CStoreCart cart;
    FrameId    owner = 0;

    virtual void OnOwnerNotice(const FrameNotifyRecord&) {}

    void SetUp() override {
        StoreFrameTest::SetUp();
        ResetStore();
        Current() = this;
        cart.SetBroadcast([](uint32_t msg, uintptr_t w, uintptr_t l) { FrameBroadcast(msg, w, l); });
        DnSetFileClient(&kRecordingFileClient);
        owner = FrameCreate(root, 0, 1, OwnerProc, 0, u"Owner");
        FrameRegisterBroadcast(owner, StoreMsgGetCart);
    }
    void TearDown() override {
        FrameDestroy(owner);
        FrameReleaseDeadIds();
        StoreFileReleaseAll();
        DnCancelPending();
        DnSetFileClient(nullptr);
        Current() = nullptr;
        ResetStore();
        StoreFrameTest::TearDown();
    }

private:
    static CartOwnerTest*& Current() {
        static CartOwnerTest* t = nullptr;
        return t;
    }
    static uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        CartOwnerTest* t = Current();
        if (rec->msg == StoreMsgGetCart && t) *reinterpret_cast<CStoreCart**>(w) = &t->cart;
        if (rec->msg == FRAME_MSG_NOTIFY && t) t->OnOwnerNotice(*reinterpret_cast<const FrameNotifyRecord*>(w));
        return FrameCallNext(rec, w, l);
    }
};

}  // namespace storetest
