#include "Ui/Store/StoreError.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"

namespace {

constexpr uint32_t kIconFile = 157942;
// Layout anchors: the icon at the left edge, vertically centred; the text after it.
constexpr uint32_t kIconAnchor = 148, kGapAnchor = 0x84, kTextAnchor = 6;

// The icons, shared by every indicator from the procedure's first use to its
// last frame's end (null when the picture could not be made into a list: the
// indicators then show their texts alone).
HFrameImageList g_icons;
bool            g_iconsInUse = false;

class CStoreFieldError : public CCtlDialog {
public:
    void Init(uintptr_t creation) { textId_ = creation ? *reinterpret_cast<const uint32_t*>(creation) : TEXT_ID_NONE; }
    void OnCreate(Ui::CCtlLayout* l) override {
        FrameCreate(frame, 0, STORE_FIELD_ERROR_ICON, CtlImageListProc, 0, u"ImgIcon");
        const FrameId text = FrameCreate(frame, 0, STORE_FIELD_ERROR_TEXT, CtlTextProc, 0, u"TxtRequirement");
        CtlTextSetText(text, TextEncodeId(textId_));
        SetState(0);
        l->BeginRow(3, 3, false);
        l->AddFrameFlags(STORE_FIELD_ERROR_ICON, kIconAnchor);
        l->AddGapFlags(FrameGetFontHeight(frame) / 2.0f, kGapAnchor);
        l->AddFrameFlags(STORE_FIELD_ERROR_TEXT, kTextAnchor);
        l->EndGroup();
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        if (rec->msg != STORE_FIELD_ERROR_MSG_SET_STATE) return false;
        SetState(uint32_t(w));
        *result = 0;
        return true;
    }

private:
    void SetState(uint32_t notMet) {
        if (!g_icons) return;
        const CtlImageListCell cell{g_icons, notMet ? STORE_FIELD_ERROR_CELL_NOT_MET : STORE_FIELD_ERROR_CELL_MET};
        if (const FrameId icon = FrameGetChild(frame, STORE_FIELD_ERROR_ICON))
            FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
    }
    uint32_t textId_ = TEXT_ID_NONE;
};

}  // namespace

uint32_t StoreFieldErrorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
        ASSERT(!g_iconsInUse);
        g_iconsInUse = true;
        char16_t name[4];
        FileNameFromId(kIconFile, name);
        g_icons = FrameImageListCreateNamed(0, 7, 26, 32, 32, 64, 64, name, 4);
    } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE) {
        ASSERT(g_iconsInUse);
        g_iconsInUse = false;
        if (g_icons) HandleClose(g_icons);
        g_icons = nullptr;
    }
    return CtlInstance<CStoreFieldError>::Proc(rec, wparam, lparam);
}
