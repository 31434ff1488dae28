// The public header of the control library: the control base and its
// accessors, the layout object, the image and image list cell controls, the
// column list and the drop list, the progress bar, the scroll bar, the
// scrolling view, the text, markup text, button, text button and selectable
// text controls, the edit boxes (single-line, multi-line, auto-complete) with
// their input-method windows, the dialog controller template and the service
// table the shell binds.
#pragma once
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlEditMulti.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlLayout.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlTextMlQuote.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Controls/CtlView.h"

// ---------------------------------------------------------------- dialog controllers
// A small controller bound to one frame through CtlInstance<T>::Proc: one
// operation (create, given its layout) and an embedded layout object that
// places the frame's children. The frame procedure routes the few other
// messages such a class cares about. UI thread only.
#include <concepts>

#include "Base/rtl/Assert.h"

class CCtlDialog {
public:
    CCtlDialog() = default;
    CCtlDialog(const CCtlDialog&) = delete;
    CCtlDialog& operator=(const CCtlDialog&) = delete;
    virtual ~CCtlDialog() = default;

    // Builds the children by name and fills the layout.
    virtual void OnCreate(Ui::CCtlLayout* layout) { (void)layout; }

    // Message 51: the layout places every child inside the client rectangle.
    void OnRect(const FrameClientInfo* info);
    // Message 52: when the layout needs a size (either side non-zero), it
    // becomes the reply; otherwise the older handlers' reply stays.
    void OnQuerySize(const FrameSizeQuery* query);

    FrameId        frame = 0;
    Ui::CCtlLayout layout;
};

// What one dialog class gives the shared procedure body; null entries are
// steps the class does not have.
struct CtlDialogClass {
    CCtlDialog* (*create)();
    void (*destroy)(CCtlDialog* object);
    void (*init)(CCtlDialog* object, uintptr_t creation);   // before OnCreate
    void (*tearDown)(CCtlDialog* object);                   // before the object goes
    // The class's handler of the messages the procedure does not route
    // itself: true when answered with *result (not passed on).
    bool (*handle)(CCtlDialog* object, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    void (*styleQuery)(FrameClassInfo* info);
};

uint32_t CtlInstanceProc(const CtlDialogClass& cls, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The checks of the binding slot; failures name this header.
inline void CtlBindCheckEmpty(const FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr);
    ASSERT(*rec->userData == 0);
}
inline CCtlDialog* CtlBindGet(const FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr);
    ASSERT(*rec->userData != 0);
    return reinterpret_cast<CCtlDialog*>(*rec->userData);
}
inline void CtlBindCheckStored(const FrameMsgRecord* rec, const CCtlDialog* object) {
    ASSERT(object != nullptr && *rec->userData == reinterpret_cast<uintptr_t>(object));
}
// A message for a frame whose slot exists but holds no object.
inline void CtlBindCheckBound(const FrameMsgRecord* rec) {
    ASSERT(rec->userData == nullptr || *rec->userData != 0);
}
// Frees the bound object (through the static type's destructor, or the
// virtual one) and clears the slot; an empty slot is only cleared.
void CtlInstanceDelete(FrameMsgRecord* rec, void (*destroy)(CCtlDialog*));

// Optional members of a dialog class T:
//   void Init(uintptr_t creation)      the class's own initialisation;
//   void TearDown()                    its own tear-down;
//   bool Handle(FrameMsgRecord*, uintptr_t, uintptr_t, uint32_t* result)
//                                       messages it takes;
//   static void StyleQuery(FrameClassInfo*)  its answer to message 4.
template <class T>
class CtlInstance {
    static_assert(std::derived_from<T, CCtlDialog>, "a dialog controller derives from CCtlDialog");

public:
    static uint32_t Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
        return CtlInstanceProc(kClass, rec, wparam, lparam);
    }
    static T* Get(const FrameMsgRecord* rec) { return static_cast<T*>(CtlBindGet(rec)); }
    static void Delete(FrameMsgRecord* rec) { CtlInstanceDelete(rec, Destroy); }
    static void DeleteVirtual(FrameMsgRecord* rec) { CtlInstanceDelete(rec, nullptr); }

private:
    static CCtlDialog* Create() { return new T(); }
    static void Destroy(CCtlDialog* o) { delete static_cast<T*>(o); }
    static void Init(CCtlDialog* o, uintptr_t creation) {
        if constexpr (requires(T* t) { t->Init(creation); }) static_cast<T*>(o)->Init(creation);
        else (void)o, (void)creation;
    }
    static void TearDown(CCtlDialog* o) {
        if constexpr (requires(T* t) { t->TearDown(); }) static_cast<T*>(o)->TearDown();
        else (void)o;
    }
    static bool Handle(CCtlDialog* o, FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        if constexpr (requires(T* t) { t->Handle(rec, w, l, result); }) {
            return static_cast<T*>(o)->Handle(rec, w, l, result);
        } else {
            (void)o, (void)rec, (void)w, (void)l, (void)result;
            return false;
        }
    }
    static void StyleQuery(FrameClassInfo* info) {
        if constexpr (requires { T::StyleQuery(info); }) T::StyleQuery(info);
        else (void)info;
    }
    static constexpr bool kInit = requires(T* t) { t->Init(uintptr_t{}); };
    static constexpr bool kTearDown = requires(T* t) { t->TearDown(); };
    static constexpr bool kHandle =
        requires(T* t, FrameMsgRecord* r, uint32_t* res) { t->Handle(r, uintptr_t{}, uintptr_t{}, res); };
    static constexpr bool kStyle = requires(FrameClassInfo* i) { T::StyleQuery(i); };
    static constexpr CtlDialogClass kClass{Create,
                                           Destroy,
                                           kInit ? Init : nullptr,
                                           kTearDown ? TearDown : nullptr,
                                           kHandle ? Handle : nullptr,
                                           kStyle ? StyleQuery : nullptr};
};
