// Window controllers: a class derived from CUiFrame is bound to one frame
// through the frame procedure UiCtlInstance<T>::Proc. The frame system knows
// only frame procedures; the template turns the procedure's messages into
// calls of the controller's virtual operations (CUiFrame::Dispatch).
//
// The object lives in the binding slot of the procedure's handler entry
// (FrameMsgRecord::userData) from message 9 to message 11 of its frame. UI
// thread only; the template holds no state of its own.
#pragma once
#include <concepts>
#include <cstdint>

#include "Base/rtl/Assert.h"
#include "Engine/Frame/Frame.h"

// The controller base: 31 operations chosen by frame message, each doing
// nothing here. Slots 7, 11 and 12 are never dispatched.
class CUiFrame {
public:
    CUiFrame() = default;
    CUiFrame(const CUiFrame&) = delete;
    CUiFrame& operator=(const CUiFrame&) = delete;
    virtual ~CUiFrame() = default;

    virtual void OnTick(uintptr_t) {}            // slot 0, message 60
    virtual void OnUpdate(uintptr_t) {}          // 1, message 61
    virtual void OnPaint(uintptr_t) {}           // 2, message 1
    virtual void OnKey(uintptr_t) {}             // 3, message 3
    virtual void OnQueryDestroy(uintptr_t) {}    // 4, message 7 (lParam: the veto word)
    virtual void OnContent(uintptr_t) {}         // 5, message 8
    virtual void OnCreate(uintptr_t) {}          // 6, message 9
    virtual void OnSlot7() {}                    // 7, not dispatched
    virtual void OnDestroy() {}                  // 8, message 11
    virtual void OnShow(uintptr_t) {}            // 9, message 12
    virtual void OnQueryInsets(uintptr_t) {}     // 10, message 19 (lParam)
    virtual void OnSlot11(uintptr_t) {}          // 11, not dispatched
    virtual void OnSlot12(uintptr_t) {}          // 12, not dispatched
    virtual void OnAction(uintptr_t) {}          // 13, message 30
    virtual void OnMessage63() {}                // 14, message 63
    virtual void OnFontChanged(uintptr_t) {}     // 15, message 64
    virtual void OnMouseDown(uintptr_t) {}       // 16, message 34
    virtual void OnMouseOver(uintptr_t) {}       // 17, message 35 (1 entered, 0 left)
    virtual void OnMouseMove(uintptr_t) {}       // 18, message 42
    virtual void OnMouseUp(uintptr_t) {}         // 19, message 44
    virtual void OnAppMessage(uintptr_t) {}      // 20, message 66
    virtual void OnChildNotify(uintptr_t) {}     // 21, message 46
    virtual void OnNotifyQuery(uintptr_t, uintptr_t) {}  // 22, message 47
    virtual void OnMessage48(uintptr_t) {}       // 23, message 48
    virtual void OnMessage67(uintptr_t) {}       // 24, message 67
    virtual void OnCache(uintptr_t) {}           // 25, message 49
    virtual void OnEnable(uintptr_t) {}          // 26, message 50
    virtual void OnRect(uintptr_t) {}            // 27, message 51
    virtual void OnQuerySize(uintptr_t) {}       // 28, message 52
    virtual void OnText(uintptr_t) {}            // 29, message 54
    virtual void OnTimer(uintptr_t) {}           // 30, message 55

    // Calls the slot of a message from 1 to 67 that has one, then passes
    // every message on to the next older handler of the frame and returns
    // what that answers.
    static uint32_t Dispatch(CUiFrame* controller, const FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
    // The slot a message reaches, -1 for none.
    static int SlotOf(uint32_t msg);

    FrameId frame = 0;  // set right after construction
};

// What one controller class gives the shared procedure body.
struct UiCtlClass {
    CUiFrame* (*create)();
    void (*destroy)(CUiFrame* object);
    // The class's own answers before the dispatch (null when it has none):
    // true when the message is answered with *result and goes no further.
    bool (*handle)(CUiFrame* object, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    // The class's answer to the style query (message 4), or null.
    void (*styleQuery)(FrameClassInfo* info);
};

// The procedure body all classes share.
uint32_t UiCtlInstanceProc(const UiCtlClass& cls, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The checks of the binding slot; failures name this header.
inline void UiCtlBindCheckEmpty(const FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr);
    ASSERT(*rec->userData == 0);
}
inline CUiFrame* UiCtlBindGet(const FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr);
    ASSERT(*rec->userData != 0);
    return reinterpret_cast<CUiFrame*>(*rec->userData);
}
inline void UiCtlBindCheckStored(const FrameMsgRecord* rec, const CUiFrame* object) {
    ASSERT(object != nullptr && *rec->userData == reinterpret_cast<uintptr_t>(object));
}

// Optional members of a controller class T:
//   static void StyleQuery(FrameClassInfo*)      answers message 4;
//   bool Handle(FrameMsgRecord*, uintptr_t, uintptr_t, uint32_t* result)
//                                                 messages it answers itself.
template <class T>
class UiCtlInstance {
    static_assert(std::derived_from<T, CUiFrame>, "a window controller derives from CUiFrame");

public:
    static uint32_t Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
        return UiCtlInstanceProc(kClass, rec, wparam, lparam);
    }
    // The bound object (fatal when the frame has no binding or it is empty).
    static T* Get(const FrameMsgRecord* rec) { return static_cast<T*>(UiCtlBindGet(rec)); }

private:
    static CUiFrame* Create() { return new T(); }
    static void Destroy(CUiFrame* object) { delete static_cast<T*>(object); }
    static bool Handle(CUiFrame* object, FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        if constexpr (requires(T* t) { t->Handle(rec, w, l, result); }) {
            return static_cast<T*>(object)->Handle(rec, w, l, result);
        } else {
            (void)object, (void)rec, (void)w, (void)l, (void)result;
            return false;
        }
    }
    static void StyleQuery(FrameClassInfo* info) {
        if constexpr (requires { T::StyleQuery(info); }) T::StyleQuery(info);
        else (void)info;
    }
    static constexpr bool kHasHandle =
        requires(T* t, FrameMsgRecord* r, uint32_t* res) { t->Handle(r, uintptr_t{}, uintptr_t{}, res); };
    static constexpr bool kHasStyle = requires(FrameClassInfo* i) { T::StyleQuery(i); };
    static constexpr UiCtlClass kClass{Create, Destroy, kHasHandle ? Handle : nullptr,
                                       kHasStyle ? StyleQuery : nullptr};
};

// The client's controls built on the controllers and the engine's controls.
#include "Ui/Controls/DlgMsg.h"
