/*
 * Shows the loading screen: a picture chosen by the map's type, the mission name, a progress bar
 * with two text lines, and the server address once known. LdFrameProc drives it: creation saves a
 * device property, starts download tracking and builds the children; each time tick polls the
 * downloader and rewrites the texts; FRAME_MSG_FIRST_USER fades the screen out. All state sits in
 * the single s_state, so only one screen may exist at a time. The downloader and the clock are
 * reached through a replaceable service table. Destruction restores the property, ends tracking
 * and clears the state.
 */
#include "Ui/Loading/LdFrame.h"

#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnTrack.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Map.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Ui/Loading/PlaceholderUiArtFrame.h"

#include <cstring>

namespace {

constexpr const char* kSrc = "LdFrame";

// Archive file ids indexed by mission map type; the order is the meaning, so new entries belong at
// the end. Read through LdFramePictureFile, which checks the range.
constexpr uint32_t kPictures[LD_FRAME_PICTURE_TYPES] = {
    134761, 134767, 134771, 134773, 134769, 134763, 134775, 134765, 164522,  // 0..8
    164516, 164520, 164518, 205497, 205495, 205491, 205493, 205499, 283969,  // 9..17
    283975, 283971, 283973, 293929, 337363, 337357, 337361, 337359, 369352,  // 18..26
};

// Styles, layers and looks of the children.
constexpr uint32_t kServerIpStyle = 0, kMissionStyle = 0x24000, kProgressTextStyle = 0x80100,
                   kFilesTextStyle = 0x8100, kBackgroundStyle = 0x2080, kProgressBarStyle = 0;
constexpr uint32_t kServerIpColour = 0xFF7F7F7Fu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kServerIpTextStyle = 2, kMissionTextStyle = 8, kTextLayoutFlags = 8;
constexpr uint32_t kProgressBarColour = 1;
constexpr uint32_t kPictureTextureFlags = 0x10, kBannerTextureFlags = 0x30, kMaterialFlags = 992;
constexpr float    kPictureWidth = 1024, kPictureHeight = 768, kTexelsWide = 1024, kTexelsHigh = 512;
constexpr uint32_t kNoText = TEXT_ID_NONE;
constexpr uint32_t kNoSnapshotMap = 855;
// Device property 3 (of property sets 0 and 2) stands at 60 while the
// screen is up.
constexpr uint32_t kPropSetSaved = 2, kProp = 3, kPropLoading = 60;
// The least time between two rewrites of the progress texts.
constexpr uint32_t kUpdateMs = 100;
constexpr float    kFadeSeconds = 1.5f;
constexpr uint32_t kFadeDestroys = 1;

// Bits of LdState::flags. kFinishing is added to kShowing, not put in its place, and stops further
// updates while the fade runs.
enum : uint32_t { kShowing = 1, kFinishing = 2 };

// Everything known about the one live screen. The defaults describe no screen, and Destroy returns
// to them.
struct LdState {
    FrameId       frame = 0;
    uint32_t      flags = 0;
    LdFrameRecord record{};
    uint32_t      savedProp = 0;
    // Set only when savedProp was really read from a device, so a screen created without one
    // restores nothing.
    bool          propSaved = false;
    // True once BuildContents has run to its end; Finish uses it to choose between fading and
    // destroying at once.
    bool          contents = false;
    uint32_t      lastUpdateMs = 0;
    // Token of the last progress shown. It starts at 0, so a poll whose token is 0 counts as no
    // news.
    uint32_t      lastToken = 0;
};
LdState  s_state;
// Live screens, 0 or 1; the asserts in LdFrameProc hold it there.
uint32_t s_live = 0;

// Adapts the downloader's poll to LdFrameProgress; the fraction it also reports is not passed on.
void RealPoll(LdFrameProgress* out) {
    uint32_t fraction = 0;
    DnPollProgress(&out->token, &out->percent, &fraction, &out->state, &out->bytes, &out->rate, &out->filesLeft);
}
// Filled by position, so the entries must follow the member order of LdFrameServices.
const LdFrameServices kReal = {DnCancelPending, DnRequestManifestFiles, DnTrackBegin, DnTrackEnd, RealPoll,
                               TimeGetMs};
const LdFrameServices* s_services = &kReal;

const LdFrameServices& Services() { return *s_services; }

// Every device call in this screen is behind this test, so the screen can also be built without
// graphics, with its images missing.
bool HasDevice() { return GrDeviceIsCreated() && GrDeviceGetDefaultId() != GR_ID_INVALID; }

// Gives 0 before creation has stored the frame and after destruction, so callers need only test
// the id.
FrameId Child(uint32_t id) { return s_state.frame ? FrameGetChild(s_state.frame, id) : 0; }

// The mission record of a map id; ids from the server outside the table
// have none.
const MissionDef* Mission(uint32_t mapId) {
    if (mapId >= MISSION_MAP_COUNT) return nullptr;
    return ConstMissionGet(mapId);
}

// A one-texture material of an archive file; null (logged) when the file
// or the device refuses it.
HandleRecord* FileMaterial(uint32_t fileId, uint32_t textureFlags) {
    if (!HasDevice()) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: no graphics device for image %u; a plain background is shown", kSrc, fileId);
        return nullptr;
    }
    char16_t name[4];
    // Four units are all the room the encoded file name gets, its terminator included.
    FileNameFromId(fileId, name);
    HGrTexture texture = GrTextureCreateFromFile(name, textureFlags);
    if (!texture) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: image %u could not be made into a texture; a plain background is shown", kSrc,
                fileId);
        return nullptr;
    }
    const int32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kMaterialFlags, 0);
    // Closed before the material is tested, so the texture handle is released on failure too. The
    // returned material belongs to the caller, who closes it.
    HandleClose(texture);
    if (!material)
        LogMsgA(LOG_LEVEL_ERROR, "%s: the device refused the material of image %u; a plain background is shown", kSrc,
                fileId);
    return material;
}

// Replaces any earlier background child. The image frame is created before its material, so a
// picture that fails to load leaves an empty image on layer -1, below the other children.
void SetBackground(FrameId frame, uint32_t snapshot) {
    if (const FrameId old = FrameGetChild(frame, LD_FRAME_CHILD_BACKGROUND)) FrameDestroy(old);
    const FrameId image = FrameCreate(frame, kBackgroundStyle, LD_FRAME_CHILD_BACKGROUND, CtlImgProc, 0, nullptr);
    FrameSetLayer(image, -1);
    const uint32_t mapId = s_state.record.mapId;
    if (mapId != kNoSnapshotMap && snapshot) {
        // The snapshot is of the map world being left; on the first map
        // after login there is none, and the map's picture stands in.
        LogMsgA(LOG_LEVEL_NOTICE, "%s: a snapshot of map %u was asked for %s; the map type's picture is shown", kSrc,
                mapId, MapIsLoaded() ? "but snapshots are not taken" : "without a loaded map world");
    }
    const MissionDef* def = Mission(mapId);
    // A map without a mission record falls back to type 0, the table's first picture.
    HandleRecord* material = FileMaterial(LdFramePictureFile(def ? def->mapType : 0), kPictureTextureFlags);
    if (!material) return;
    // The picture is given as 1024 by 768 although its texture counts as 1024 by 512 texels. The
    // last pair is half a texel, 0.5/1024 = 0.00049 and 0.5/512 = 0.00098; the pair before it is 1
    // - 1.5/1024 = 0.99854 and 1 - 1.5/512 = 0.99707.
    CtlImgSetImage(image, material, {kPictureWidth, kPictureHeight},
                   {1.0f - 1.0f / kTexelsWide - 0.5f / kTexelsWide, 1.0f - 1.0f / kTexelsHigh - 0.5f / kTexelsHigh},
                   {0.5f / kTexelsWide, 0.5f / kTexelsHigh});
    HandleClose(material);
}

FrameId MakeText(FrameId frame, uint32_t style, uint32_t id, int32_t layer, const char16_t* name) {
    const FrameId text = FrameCreate(frame, style, id, CtlTextProc, 0, name);
    FrameSetLayer(text, layer);
    return text;
}

// Reads s_state.record for the mission name, so the record has to be stored first. Both progress
// lines begin with the idle text and keep it until Update sees a new token.
void BuildContents(FrameId frame) {
    const FrameId mission = MakeText(frame, kMissionStyle, LD_FRAME_CHILD_MISSION, 1, u"Mission");
    FrameSendMessage(mission, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kWhite), 0);
    FrameSetTextStyle(mission, kMissionTextStyle);
    const MissionDef* def = Mission(s_state.record.mapId);
    // A map without a record, or a record whose name id is 0, shows the empty text id instead.
    CtlTextSetText(mission, TextEncodeId(def && def->nameTextId ? def->nameTextId : kNoText));

    const FrameId bar = FrameCreate(frame, kProgressBarStyle, LD_FRAME_CHILD_PROGRESS, UiCtlProgressBarProc, 0, nullptr);
    FrameSetLayer(bar, 1);
    FrameSendMessage(bar, UI_PROGRESS_BAR_MSG_COLOR, kProgressBarColour, 0);

    const FrameId progress = MakeText(frame, kProgressTextStyle, LD_FRAME_CHILD_PROGRESS_TEXT, 1, nullptr);
    FrameSendMessage(progress, CTL_TEXT_SET_STYLE, kTextLayoutFlags, 0);
    CtlTextSetText(progress, TextEncodeId(LD_TEXT_IDLE));
    const FrameId files = MakeText(frame, kFilesTextStyle, LD_FRAME_CHILD_FILES_TEXT, 1, nullptr);
    FrameSendMessage(files, CTL_TEXT_SET_STYLE, kTextLayoutFlags, 0);
    CtlTextSetText(files, TextEncodeId(LD_TEXT_IDLE));

    const FrameId art = FrameCreate(frame, 0, LD_FRAME_CHILD_ART, UiArtFrameProc, 0, u"Art");
    FrameSetMouseMask(art, 0, 0xFFFFFFFFu);

    const FrameId banner = FrameCreate(frame, 0, LD_FRAME_CHILD_BANNER, CtlImgProc, 0, nullptr);
    if (HandleRecord* material = FileMaterial(LD_FRAME_BANNER_FILE, kBannerTextureFlags)) {
        CtlImgSetImage(banner, material, {kTexelsWide, 128}, {1, 1}, {0, 0});
        HandleClose(material);
    }
    FrameApplyForm(frame, u"Loading");
    s_state.contents = true;
}

// Writes one value to property sets 0 and 2 alike. With no device it does nothing, so a device
// lost while the screen is up does not break Destroy.
void SetDeviceProp(uint32_t value) {
    if (!HasDevice()) return;
    GrDeviceSetProp(nullptr, 0, kProp, value);
    GrDeviceSetProp(nullptr, kPropSetSaved, kProp, value);
}

// Order matters in three places: the property is read before it is overwritten, the record is
// stored before the background and contents read it, and pending downloads are cancelled before
// the manifest request and tracking begin.
void Create(FrameId frame, const LdFrameRecord* record) {
    FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    // Nothing on it changes by itself between the downloader's news: while
    // nothing else on the screen changes, its frames are left undrawn.
    FrameSetStillNotice(frame, true);
    if (HasDevice()) {
        s_state.savedProp = GrDeviceGetProp(nullptr, kPropSetSaved, kProp);
        s_state.propSaved = true;
        SetDeviceProp(kPropLoading);
    }
    const FrameId ip = MakeText(frame, kServerIpStyle, LD_FRAME_CHILD_SERVER_IP, 2, u"ServerIp");
    FrameSendMessage(ip, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kServerIpColour), 0);
    FrameSetTextStyle(ip, kServerIpTextStyle);
    // Disabled here on purpose: ShowAddress reads the enabled state as "address already shown".
    FrameEnable(ip, false);

    s_state.frame = frame;
    s_state.flags = kShowing;
    // A null record is allowed and becomes a default one; the copy means the caller's record need
    // not outlive the message.
    s_state.record = record ? *record : LdFrameRecord{};
    SetBackground(frame, s_state.record.snapshot);
    FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);

    // The record's download set asks the display to wait for the map's
    // first counted request; the load screen takes no background requests.
    Services().cancelPending();
    Services().requestManifest();
    s_state.lastToken = 0;
    Services().trackBegin(s_state.record.downloadSet ? 1 : 0, 1);
    BuildContents(frame);
}

// Undoes Create. The state is cleared last because the saved property is read from it; after that
// Child finds nothing and the query functions answer as for no screen.
void Destroy(FrameId frame) {
    if (s_state.propSaved) SetDeviceProp(s_state.savedProp);
    Services().trackEnd();
    FrameUnregisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
    s_state = LdState{};
}

// Called on each update until it succeeds. The address buffer starts zeroed, and a first byte
// still 0 after the call means no address yet, so the next tick tries again. Enabling the text
// ends the retries.
void ShowAddress() {
    const FrameId ip = Child(LD_FRAME_CHILD_SERVER_IP);
    if (!ip || FrameIsEnabled(ip)) return;
    SockAddr addr{};
    MsCliGetGameServerAddress(reinterpret_cast<uint8_t*>(&addr));
    if (!reinterpret_cast<const uint8_t*>(&addr)[0]) return;
    char16_t text[32];
    ExeAddrFormat(&addr, text, 32, 0);
    CtlTextSetText(ip, TextEncodeIdArgs(LD_TEXT_ADDRESS, TEXT_PARAM_STR1, text, TEXT_PARAM_END));
    FrameEnable(ip, true);
}

void Update() {
    if (s_state.flags & kFinishing) return;
    ShowAddress();
    LdFrameProgress p{};
    Services().poll(&p);
    const uint32_t now = Services().nowMs();
    // The unsigned difference survives the clock's wrap: from 0xFFFFFFC0 to 0x30 it gives 112 ms.
    // A token arriving too early is not stored, so it still counts as news on a later tick;
    // progress is delayed, not lost.
    if (uint32_t(now - s_state.lastUpdateMs) < kUpdateMs || p.token == s_state.lastToken) return;
    s_state.lastUpdateMs = now;
    // Stored before the state is checked, so an unknown state is logged once per token instead of
    // on each tick, and the bar and lines keep their last contents.
    s_state.lastToken = p.token;
    uint32_t id = 0, args[3] = {}, argc = 0;
    if (!LdFrameProgressText(p, &id, args, &argc)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: the downloader reported progress state %u, which has no text; ignored", kSrc,
                p.state);
        return;
    }
    if (const FrameId bar = Child(LD_FRAME_CHILD_PROGRESS)) FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_PERCENT, p.percent, 0);
    if (const FrameId line = Child(LD_FRAME_CHILD_PROGRESS_TEXT)) {
        // LdFrameProgressText yields 0, 2 or 3 arguments; the last branch relies on that and would
        // pass a zero third number for any other count.
        CtlTextSetText(line, argc == 0   ? TextEncodeId(id)
                             : argc == 2 ? TextEncodeIdArgs(id, TEXT_PARAM_NUM1, args[0], TEXT_PARAM_NUM2, args[1],
                                                            TEXT_PARAM_END)
                                         : TextEncodeIdArgs(id, TEXT_PARAM_NUM1, args[0], TEXT_PARAM_NUM2, args[1],
                                                            TEXT_PARAM_NUM3, args[2], TEXT_PARAM_END));
    }
    if (const FrameId files = Child(LD_FRAME_CHILD_FILES_TEXT)) {
        // A count of -1 blanks the line; 0 is a real count and is shown.
        CtlTextSetText(files, p.filesLeft == -1 ? TextEncodeId(kNoText)
                                                : TextEncodeIdArgs(LD_TEXT_FILES_LEFT, TEXT_PARAM_NUM1,
                                                                   uint32_t(p.filesLeft), TEXT_PARAM_END));
    }
}

// The flag is set before anything else because destroying the frame can clear s_state. With
// contents the screen fades from 1 to 0 over 1.5 seconds and the fade is told to destroy it;
// without them there is nothing to fade.
void Finish(FrameId frame) {
    s_state.flags |= kFinishing;
    if (s_state.contents) {
        FrameFade(frame, 1.0f, 0.0f, kFadeSeconds, kFadeDestroys);
    } else {
        FrameDestroy(frame);
    }
}

// Places the children from the client size. At 1024 by 768 the bar is measured within 819.2 units,
// centred, and put at y = 16; the text lines sit 4 units below it, and the banner is 768 * 25 /
// 192 = 100 high. Before the bar exists there is nothing to lay out.
void Layout(const FrameClientInfo& info) {
    const float W = info.width, H = info.height;
    const FrameId bar = Child(LD_FRAME_CHILD_PROGRESS);
    if (!bar) return;
    const FrameSize size = FrameMeasure(bar, {0.8f * W, H});
    const float w = size.width, h = size.height, x = (W - w) / 2, y = H / 48;
    FrameSetRect(bar, {x, y}, {w, h});
    float w4 = 0;
    if (const FrameId line = Child(LD_FRAME_CHILD_PROGRESS_TEXT)) {
        const FrameSize s = FrameMeasure(line, {w, H});
        w4 = s.width;
        FrameSetRect(line, {x, y + h + 4}, s);
    }
    if (const FrameId files = Child(LD_FRAME_CHILD_FILES_TEXT)) {
        const FrameSize s = FrameMeasure(files, {w, H});
        // The files line is right-aligned under the bar and gives way to the progress line: with a
        // bar 800 wide and progress text 500 wide, a files text of 250 fits and one of 350 is
        // disabled until a later layout finds room.
        const bool fits = x + w4 <= x + w - s.width;
        FrameEnable(files, fits);
        if (fits) FrameSetRect(files, {x + w - s.width, y + h + 4}, s);
    }
    if (const FrameId banner = Child(LD_FRAME_CHILD_BANNER)) FrameSetRect(banner, {0, 0}, {W, H * 25 / 192});
}

}  // namespace

// A type outside the table gets entry 0, file 134761, so a picture id always comes back.
uint32_t LdFramePictureFile(uint32_t missionType) {
    return kPictures[missionType < LD_FRAME_PICTURE_TYPES ? missionType : 0];
}

// Chooses the text for a downloader state and fills its numbers. Only state 2 writes args; an
// unlisted state, 1 among them, returns false with argc 0 and textId untouched.
bool LdFrameProgressText(const LdFrameProgress& p, uint32_t* textId, uint32_t args[3], uint32_t* argc) {
    *argc = 0;
    switch (p.state) {
    case 0: *textId = LD_TEXT_IDLE; return true;
    case 2: {
        // The size is cut down to whole KB while the rate is rounded: 1536 bytes count as 1 KB of
        // size but 2 KB of rate. The 64-bit sum keeps a rate near the 32-bit limit from wrapping
        // to 0.
        const uint32_t kb = p.bytes >> 10, rateKb = uint32_t((uint64_t(p.rate) + 512) >> 10);
        if (kb < 1000) {
            *textId = LD_TEXT_KB;
            args[0] = kb, args[1] = rateKb, *argc = 2;
        } else {
            *textId = LD_TEXT_MB;
            // Here 1000 KB make one MB, shown with one cut-off decimal: 1,536,000 bytes are 1500
            // KB, giving 1 and 5.
            args[0] = kb / 1000, args[1] = (kb / 100) % 10, args[2] = rateKb, *argc = 3;
        }
        return true;
    }
    case 3: *textId = LD_TEXT_STATE3; return true;
    case 4: *textId = LD_TEXT_STATE4; return true;
    case 5: *textId = LD_TEXT_STATE5; return true;
    default: return false;
    }
}

// Null restores the real services. The table is kept by pointer, so it must outlive its use, and
// swapping it while a screen is up would send that screen's trackEnd to a table that never had its
// trackBegin.
void LdFrameSetServices(const LdFrameServices* services) { s_services = services ? services : &kReal; }

// A frame other than the live screen, 0 included, gets a default record.
LdFrameRecord LdFrameGetRecord(FrameId frame) {
    return frame && frame == s_state.frame ? s_state.record : LdFrameRecord{};
}

// True from the start of the fade until the frame is destroyed.
bool LdFrameIsFinishing(FrameId frame) { return frame && frame == s_state.frame && (s_state.flags & kFinishing); }

// Messages are handled first and then passed on through FrameCallNext; FRAME_MSG_FIRST_USER is the
// exception and ends here, since Finish may already have destroyed the frame.
uint32_t LdFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->style |= FRAME_STYLE_CLIP_CHILDREN;
        break;
    case FRAME_MSG_VIEWPORT:
        // Under the picture (or in its place when there is none) the screen
        // is cleared black, so no earlier screen shows through.
        if (HasDevice()) GrDeviceClear(nullptr, 3, 0xFF000000u);
        break;
    case FRAME_MSG_CREATE:
        ASSERT_AT(s_live == 0, kSrc, 770);
        ++s_live;
        Create(rec->frame, reinterpret_cast<const LdFrameRecord*>(wparam));
        break;
    case FRAME_MSG_DESTROY:
        ASSERT_AT(s_live == 1, kSrc, 777);
        --s_live;
        Destroy(rec->frame);
        break;
    case FRAME_MSG_CLIENT_RECT:
        // Layout needs the size in wparam; without one the children keep their places.
        if (wparam) Layout(*reinterpret_cast<const FrameClientInfo*>(wparam));
        break;
    case FRAME_MSG_TIME_ADVANCED: Update(); break;
    case FRAME_MSG_FIRST_USER: Finish(rec->frame); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
