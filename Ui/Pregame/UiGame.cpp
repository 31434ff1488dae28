// The Game frame: one frame procedure over module-wide state (one Game
// frame at a time).
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiGameWatch.h"

#include <cstring>

#include "Base/Exe/EdMail.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Const/LangApi.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/CiCli.h"
#include "Client/State/GuCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Sound/Snd.h"
#include "Shell/StartupBlock.h"
#include "Shell/InInstall.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/CharCreate.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/ActDlgConciseSkillTextOffer.h"
#include "Ui/Pregame/ActCreate.h"
#include "Ui/Pregame/ActEdit.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamRig.h"
#include "Ui/Game/GmApi.h"
#include "Ui/Game/GmView.h"
#include "Ui/Controls/GmCtlTextureCache.h"
#include "Ui/Loading/LdFrame.h"
#include "Ui/Game/Hud/DnStat.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Client/State/CtChat.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiArt.h"
#include "Ui/Pregame/UiChSummary.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Controls/UiDistrictRules.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiReconnect.h"
#include "Ui/Pregame/UiServices.h"

namespace {
// The store frame's procedure; the store's library above binds it.
FrameProc s_storeProc = nullptr;
}  // namespace

// A null procedure unbinds the store. The pointer is read again at each store notice, so binding
// one late still works, and a null one only logs a notice.
void UiGameSetStoreProc(FrameProc proc) { s_storeProc = proc; }
bool UiGameHasStore() { return s_storeProc != nullptr; }

namespace {

// Plain functions around the Gc calls, so that their addresses fit the kLogin table whatever the
// exact form of the calls behind them.
void LoginLogout() { GcLogout(); }
void LoginSendSummary(const char16_t* name, const uint8_t key[16], uint32_t size, const uint8_t* data) {
    GcCreateCharacter(name, key, size, data);
}
void LoginStoredPrefs(Array<uint8_t>* out) { GcGetStoredPrefs(out); }
void LoginFindCharacter(const char16_t* name, GcCharacterSummary* out) { GcFindCharacter(name, out); }
const GameWorldLoginCalls  kLogin{LoginLogout, LoginSendSummary, LoginStoredPrefs, LoginFindCharacter};
// Never null: it starts at kLogin, and GameWorldSetLogin(nullptr) puts kLogin back. GameWorldLogin
// can therefore return a reference without a check.
const GameWorldLoginCalls* s_login = &kLogin;

// Screen query answers.
enum : uint32_t { kScreenAccount = 0, kScreenCreation = 4, kScreenStore = 6, kScreenLoad = 7, kScreenView = 8,
                  kScreenExiting = 9, kScreenNothing = 10 };

// Preference values of the last visited district.
enum : uint32_t { kPrLastLanguage = 3, kPrLastRegion = 4, kPrLastNonIntlLanguage = 5, kPrLastNonIntlRegion = 6,
                  kPrFlagSkillOffer = 37 };

// Texts.
enum : uint32_t { kTextTravelError = 1260, kTextReconnectLost = 47342, kTextReconnectTravel = 47343,
                  kTextReconnectLogin = 47344, kTextReconnectFailed = 47358, kTextLanguageRefused = 1382 };

// Error kinds of the travel and world results.
enum : uint32_t { kErrorKindTravel = 29, kErrorKindWorld = 31 };

// Holds in both directions: a longer encoded summary is not sent, and an incoming record that
// claims more than this is treated as having a summary of 0 bytes.
constexpr uint32_t kMaxSummaryBytes = 64;

// OnCreate registers the frame for each of these, and UiGameProc has a case for each. A new
// broadcast needs both. FRAME_MSG_TIME_ADVANCED is left out because it is registered just while a
// phase change is being counted.
const uint32_t kBroadcasts[] = {
    UI_GAME_MSG_AGENT_DATA_FIRST, UI_GAME_MSG_VIEW_START, UI_GAME_MSG_LOAD_DONE, UI_GAME_MSG_STOP_ENTER,
    UI_GAME_MSG_OPEN_CREATION, UI_GAME_MSG_MAP_LOAD, UI_GAME_MSG_SEND_SUMMARY, UI_GAME_MSG_EXIT_REQUEST,
    UI_GAME_MSG_NOTICE, UI_GAME_MSG_WORLD_ENDED, UI_GAME_MSG_LOAD_SCREEN, UI_GAME_MSG_TRAVEL_RESULT,
    UI_GAME_MSG_PRELOAD_ICONS, UI_GAME_MSG_RETRY_NOTICE, UI_GAME_MSG_PLAY_AGAIN, UI_GAME_MSG_QUERY_SCREEN,
    UI_GAME_MSG_TRAVEL_549, UI_GAME_MSG_TRAVEL_KEY, UI_GAME_MSG_TRAVEL_BASE, UI_GAME_MSG_TRAVEL_KIND2,
    UI_GAME_MSG_TRAVEL_MAP,
};

// Lives from OnCreate to OnDestroy. Starting a new pre-game screen resets flags and phase but
// keeps the last request and the summary.
struct GameState {
    FrameId            frame = 0;
    // UI_GAME_FLAG_* bits. Clearing a bit goes through a uint8_t cast because ~ widens the value
    // to int.
    uint8_t            flags = 0;
    // Copied from the last map load that succeeded. StartView and the load-done message read it
    // later to decide who closes the load screen.
    uint32_t           connectFlags = 0;
    // 0 to 4. The code here sets 1 for the pre-game screens, 2 for character creation and the
    // store, 3 for the load screen and 4 for a map load.
    uint32_t           phase = 1;
    // Ticks counted since the last phase change. It goes from 0 to 2 and restarts with each
    // change.
    uint32_t           updates = 0;
    // True while the frame is registered for the time broadcast. It keeps UiGameSetPhase from
    // registering a second time.
    bool               ticking = false;
    // Kept so that the retry notice can repeat the same journey.
    MsCliTravelRequest last = UiGameTravelDefault();
    // Decoded by UiGameEnter from the list's or the creation screen's bytes, then brought up to
    // date by SendSummary from the character in play.
    CUiChSummary       summary;
    bool               summaryValid = false;
};
// Null outside the life of the Game frame. Child and the UiGameGet* functions test for that, while
// other functions assert it or rely on it.
GameState* s_game;

// Returns 0 both when there is no Game frame and when there is no such child, so callers need one
// test.
FrameId Child(uint32_t id) { return s_game ? FrameGetChild(s_game->frame, id) : 0; }
// Stricter than Child: a frame that is already being destroyed still has its id but no longer
// counts as a screen.
bool    Alive(uint32_t id) {
    const FrameId c = Child(id);
    return c && !FrameIsDestroying(c);
}
// A missing child is no error, so callers use this freely to free an id before creating a frame
// under it again.
void DestroyChild(uint32_t id) {
    if (FrameId c = Child(id)) FrameDestroy(c);
}
// Hides the big screens while a wait dialog is up. Cancelling the dialog calls this with true,
// which is why they are hidden and not destroyed.
void ShowScreens(bool show) {
    for (uint32_t id : {UI_GAME_CHILD_CHAR_CREATE, UI_GAME_CHILD_PREGAME, UI_GAME_CHILD_VIEW})
        if (FrameId c = Child(id)) FrameShow(c, show);
}
// Puts a yes/no question to whoever listens. The reply starts at 0, so silence means no. It lives
// on this stack frame, so a listener has to write it during the broadcast.
uint32_t Ask(uint32_t msg) {
    uint32_t reply = 0;
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply;
}

// A null pointer counts as a zero key, so an enter record without an instance key needs no test of
// its own.
bool IsZeroKey(const uint8_t* key) {
    if (!key) return true;
    for (int i = 0; i < 16; ++i)
        if (key[i]) return false;
    return true;
}

// The order decides the answer, because several children can be alive at once. Creation and the
// store are tested before the pre-game frame that stays alive beneath them, and the view before a
// load screen that has not closed yet. The pre-game frame answers for its own sub-screens, and if
// it writes nothing the answer is kScreenNothing.
uint32_t ScreenAnswer() {
    if (Alive(UI_GAME_CHILD_CHAR_CREATE)) return kScreenCreation;
    if (Alive(UI_GAME_CHILD_STORE)) return kScreenStore;
    if (Alive(UI_GAME_CHILD_VIEW)) return (s_game->flags & UI_GAME_FLAG_EXIT) ? kScreenExiting : kScreenView;
    if (Alive(UI_GAME_CHILD_LOAD)) return kScreenLoad;
    if (Alive(UI_GAME_CHILD_ACCOUNT_MANAGE)) return kScreenAccount;
    if (Alive(UI_GAME_CHILD_PREGAME)) {
        uint32_t answer = kScreenNothing;
        FrameSendMessage(Child(UI_GAME_CHILD_PREGAME), UI_PREGAME_MSG_QUERY_SCREEN, reinterpret_cast<uintptr_t>(&answer),
                         0);
        return answer;
    }
    return kScreenNothing;
}

// ---------------------------------------------------------------- pre-game frame

// The automatic login of the pre-game frame: the start-up block's password
// serves one login only. Once handed over it is wiped from the UI's copy of
// the block, so a later logout returns to an empty password box instead of
// signing in again by itself.
void ShowPregame() {
    s_game->flags = 0;
    UiGameSetPhase(1);
    // Everything under the Game frame goes, message boxes included. A box that must outlast a
    // return to this screen has to be created afterwards.
    FrameDestroyChildren(s_game->frame);
    const char16_t* email = MsCliGetAccountEmail();
    const FrameId pregame = FrameCreate(s_game->frame, 128, UI_GAME_CHILD_PREGAME, UiPregameProc,
                                        reinterpret_cast<uintptr_t>(email), u"Pregame");
    const StartupBlock* block = UiGetStartupBlock();
    // Email, password and character are all required. If one is empty, the screen waits for the
    // player as usual.
    if (pregame && block && email[0] && block->password[0] && block->character[0]) {
        const UiPregameAutoLogin login{email, block->password, block->character};
        // The login record is a local that points into the start-up block, so it has to be used up
        // during this message. The password is wiped right after it.
        FrameSendMessage(pregame, UI_PREGAME_MSG_AUTO_LOGIN, reinterpret_cast<uintptr_t>(&login), 0);
        UiForgetStartupPassword();
    }
    FrameBroadcast(UI_GAME_MSG_PREGAME_SHOWN, 0, 0);
}

// ---------------------------------------------------------------- district choice

bool LanguageUsable(int32_t region, int32_t language) {
    // A language is usable when the lookup for the region gives it back unchanged. The range test
    // comes first, so -1 or 11 never reaches the lookup.
    return language >= 0 && language <= 10 && DistrictLanguageForKind(region, language) == language;
}

}  // namespace

// Region and language fall back separately: first the stored preference, then what the account or
// the mission client reports, then a derived value. The map id must be a real one because the
// mission table is read with it.
void UiChooseDistrict(uint32_t mapId, int32_t* region, int32_t* language) {
    ASSERT(mapId < MSCLI_NO_MAP && region && language);
    int32_t r = int32_t(PrGetValue(kPrLastRegion));
    // Regions -2 to 6 are accepted. A stored -2 survives the trip through the unsigned preference
    // value, since the cast back to int32_t gives -2 again. A stored 7 or -3 falls through to the
    // account's region.
    if (r >= 7 || r < -2) {
        r = GcGetDistrictRegion();
        if (r >= 7) r = GcGetTerritory();
    }
    int32_t l = int32_t(PrGetValue(kPrLastLanguage));
    if (!LanguageUsable(r, l)) {
        // Whatever its name says, the result is used as a language here, and StartView stores it
        // as one too.
        l = MsCliGetDistrictRegion();
        // The last resort takes the lookup's replacement, which need not be the language asked
        // for.
        if (!LanguageUsable(r, l)) l = DistrictLanguageForKind(r, l);
    }
    // Maps of type 19 override the player's choice with region -2 if the territory may use it. The
    // language is then mapped again, because it was chosen for another region.
    if (ConstMissionGet(mapId)->mapType == 19 && DistrictRegionCompatible(GcGetTerritory(), -2)) {
        r = -2;
        l = DistrictLanguageForKind(-2, l);
    }
    *region = r;
    *language = l;
}

// The starting point of the requests built in this module: no map, region -3, language -1,
// district 0, a zero key. Fields that a kind of travel does not set keep these "not chosen"
// values.
MsCliTravelRequest UiGameTravelDefault() {
    MsCliTravelRequest r{};
    r.district = 0;
    r.language = -1;
    r.mapId = MSCLI_NO_MAP;
    r.region = -3;
    r.kind = UI_GAME_TRAVEL_NONE;
    return r;
}

// Answers 0 without a Game frame, as UiGameGetPhase does, so other modules may ask at any time.
uint8_t UiGameGetFlags() { return s_game ? s_game->flags : 0; }
uint32_t UiGameGetPhase() { return s_game ? s_game->phase : 0; }
MsCliTravelRequest UiGameGetLastRequest() { return s_game ? s_game->last : UiGameTravelDefault(); }

// Records the phase at once, but the downloader hears of it on the second tick. Each call restarts
// the count: if phase 4 follows phase 3 after one tick, the count returns to 0 and phase 4 alone
// is passed on.
void UiGameSetPhase(uint32_t phase) {
    ASSERT(s_game && phase <= 4);
    s_game->phase = phase;
    s_game->updates = 0;
    if (!s_game->ticking) FrameRegisterBroadcast(s_game->frame, FRAME_MSG_TIME_ADVANCED);
    s_game->ticking = true;
}

namespace {

// The second tick after a phase change tells the downloader; the frame then
// stops listening, so a third tick never arrives for the same change.
void OnTick() {
    ASSERT(s_game->updates < 2);
    // The first tick after a change makes the count 1 and ends here. The second makes it 2 and
    // goes on.
    if (++s_game->updates < 2) return;
    DnSetPhase(s_game->phase);
    if (s_game->phase == 1) DnReleaseFinished();
    FrameUnregisterBroadcast(s_game->frame, FRAME_MSG_TIME_ADVANCED);
    // Must follow the unregistering, or the next UiGameSetPhase would believe the frame is still
    // listening and its change would never be counted.
    s_game->ticking = false;
}

}  // namespace

// Travel takes one of two routes. With a usable game connection the request goes to the game
// server and this returns at once. Otherwise the screens are hidden behind a cancel dialog and the
// login layer is asked.
void UiGameTravel(const MsCliTravelRequest& request, uint32_t force) {
    ASSERT(s_game);
    if (Child(UI_GAME_CHILD_PREGAME)) FrameFlushImageCache();
    // Stored before the route is chosen, so a retry works after either one.
    s_game->last = request;
    UiSay("travel to map %u requested (kind %u)", request.mapId, uint32_t(request.kind));
    // An observing client or a set test flag takes the login route even though the game is
    // connected.
    if (MsCliIsGameConnected() && !MsCliIsObserving() && !MsCliTestStateFlag1()) {
        switch (request.kind) {
            case UI_GAME_TRAVEL_KEY: MsCliGameTravelToKey(&request, force); break;
            case UI_GAME_TRAVEL_MAP:
                MsCliGameTravelToMap(request.mapId, request.region, request.district, request.language, force);
                break;
            case UI_GAME_TRAVEL_KIND2: MsCliGameTravelKind2(force); break;
            default: break;
        }
        // No wait dialog and no hidden screens on this route: the player stays in the running
        // view.
        return;
    }
    // A second request while one is waiting would otherwise put two dialogs under the same child
    // id.
    DestroyChild(UI_GAME_CHILD_WAIT_TRAVEL);
    DlgNetCancel(s_game->frame, 0, UI_GAME_CHILD_WAIT_TRAVEL);
    ShowScreens(false);
    UiGameTravelByLogin(request);
}

const GameWorldLoginCalls& GameWorldLogin() { return *s_login; }
// The table is not copied, so it must outlive its use here. Passing null returns to the built-in
// calls.
void GameWorldSetLogin(const GameWorldLoginCalls* calls) { s_login = calls ? calls : &kLogin; }

// Also given to the mission client in OnCreate as its travel route, so it is reached without
// UiGameTravel. It must not count on the wait dialog being up or on the request being stored.
void UiGameTravelByLogin(const MsCliTravelRequest& request) {
    switch (request.kind) {
        case UI_GAME_TRAVEL_KEY: MsCliTravelByKey(2, &request); break;
        case UI_GAME_TRAVEL_MAP: {
            // The guard keeps MSCLI_NO_MAP out of the mission table. Type 0 then leaves the
            // query's second argument false.
            const uint32_t type = request.mapId < MSCLI_NO_MAP ? ConstMissionGet(request.mapId)->mapType : 0;
            const uint32_t kind = MsCliGetDistrictQueryKind(request.mapId, type == 2 || type == 14 || type == 18);
            MsCliTravelToMap(kind, request.mapId, request.region, request.district, request.language);
            break;
        }
        // This kind ignores the request's own fields and sends map 0 with the "not chosen" region
        // -3, district 0 and language -1.
        case UI_GAME_TRAVEL_KIND2: MsCliTravelToMap(1, 0, -3, 0, -1); break;
        default: break;
    }
}

// Picks the destination in falling priority: an explicit map, an instance key, the reset-map
// parameter, the location key in the summary, the map in the summary, and last map 0. The result
// goes through UiGameTravel, so it is also what a retry repeats.
void UiGameEnter(uint32_t mapId, const UiGameEnterRecord& enter) {
    ASSERT(s_game);
    // Tells listeners that the player is on the way into the world. UiGameToPregame and
    // UiGameLogout send the same message with 0.
    FrameBroadcast(UI_GAME_MSG_WORLD_STATE, 1, 0);
    // Status 4 is shown to friends as 1. Play again and a newly created character both pass 4.
    FriendApiSetMyStatus(enter.status == 4 ? 1 : enter.status);
    s_game->summaryValid = UiChSummaryDecode(&s_game->summary, enter.summarySize, enter.summary, nullptr) != 0;

    MsCliTravelRequest r = UiGameTravelDefault();
    r.kind = UI_GAME_TRAVEL_MAP;
    if (mapId != MSCLI_NO_MAP) {
        r.mapId = mapId;
    } else if (!IsZeroKey(enter.instanceKey)) {
        r.kind = UI_GAME_TRAVEL_KEY;
        std::memcpy(r.instanceKey, enter.instanceKey, 16);
    } else if (ParamGetFlag(PARAM_RESETMAP)) {
        r.mapId = 0;
    } else if (s_game->summaryValid) {
        const CUiChSummary& s = s_game->summary;
        // A stored location names an exact instance, so it wins over the map id and needs no
        // district.
        if (UiChSummaryHasLocation(&s)) {
            r.kind = UI_GAME_TRAVEL_KEY;
            std::memcpy(r.instanceKey, s.location, 16);
        } else {
            r.mapId = s.mapId;
            // An id at or past MSCLI_NO_MAP gets no district here. The check below then turns it
            // into map 0.
            if (s.mapId < MSCLI_NO_MAP) {
                int32_t region = -3, language = -1;
                UiChooseDistrict(s.mapId, &region, &language);
                // If the account's territory may not use the chosen region, the request keeps
                // region -3 and language -1 and just the map is asked for.
                if (DistrictRegionCompatible(GcGetTerritory(), region)) {
                    r.region = region;
                    r.language = language;
                    r.district = 0;
                }
            }
        }
    } else {
        r.mapId = 0;
    }
    // No map id above 876, nor a map that is never a start, is travelled to.
    if (r.kind == UI_GAME_TRAVEL_MAP && (r.mapId >= MSCLI_NO_MAP || ConstMissionGet(r.mapId)->mapType == 21)) {
        // Starts from the defaults again so that a region and language chosen for the refused map
        // are not carried over to map 0.
        r = UiGameTravelDefault();
        r.kind = UI_GAME_TRAVEL_MAP;
        r.mapId = 0;
    }
    UiGameTravel(r, 0);
}

// Returns to the pre-game screens without logging out. Unlike ShowPregame it passes no email and
// never starts an automatic login.
void UiGameToPregame() {
    ASSERT(s_game);
    FriendApiSetMyStatus(0);
    FrameBroadcast(UI_GAME_MSG_WORLD_STATE, 0, 0);
    s_game->flags = 0;
    UiGameSetPhase(1);
    FrameDestroyChildren(s_game->frame);
    FrameCreate(s_game->frame, 128, UI_GAME_CHILD_PREGAME, UiPregameProc, 0, u"Pregame");
}

// Logs out and returns to an empty pre-game screen. ShowPregame destroys the children, so callers
// that want to show an error create its box after this call.
void UiGameLogout() {
    ASSERT(s_game);
    CtChatLogClose();
    FriendApiSetMyStatus(0);
    GameWorldLogin().logout();
    FrameBroadcast(UI_GAME_MSG_WORLD_STATE, 0, 0);
    ShowPregame();
}

namespace {

// The summary of the character in play, sent to the login server. The
// composite's description comes from the server's data: a profession or an
// item the client does not know is logged and the summary is not sent.
void SendSummary(uint32_t mapId, uint32_t value, uint32_t third) {
    CpsDescription d{};
    // Without a description of the composite there is nothing to report, and the call ends without
    // a log line.
    if (!CpsGetDescription(nullptr, &d)) return;
    if (d.words[CPS_DESC_PROFESSION] > 10) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary profession invalid (%u); the summary is not sent",
               d.words[CPS_DESC_PROFESSION]);
        return;
    }
    const uint32_t count = d.words[CPS_DESC_ITEM_COUNT];
    // Must come before the items are read: the count bounds the loops below and the fixed arrays
    // they fill.
    if (count > CPS_DESC_MAX_ITEMS) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary item invalid (%u items); the summary is not sent", count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!CpsIsItemComposite(d.words[CPS_DESC_ITEMS + i])) {
            LogMsg(LOG_LEVEL_ERROR, u"Character summary item invalid (%u); the summary is not sent",
                   d.words[CPS_DESC_ITEMS + i]);
            return;
        }
    // Says whether the map id is to be taken into the summary. A caller that names a map always
    // gets 1.
    uint32_t takeLocation = 1;
    // MSCLI_NO_MAP stands for the map in play, and the value and third that were passed are
    // replaced. If that map is not a real one either, the location is left out.
    if (mapId == MSCLI_NO_MAP) {
        mapId = MsCliGetMapId();
        value = MsCliGetInstanceType();
        third = 0;
        takeLocation = mapId < MSCLI_NO_MAP;
    }
    // The first array is filled up to the item count, and the update is given that count with it.
    // The other two go in as zeros.
    uint32_t first[CPS_DESC_MAX_ITEMS], second[CPS_DESC_MAX_ITEMS] = {}, thirds[CPS_DESC_MAX_ITEMS] = {};
    for (uint32_t i = 0; i < count; ++i) first[i] = d.words[CPS_DESC_ITEMS + i];
    const uint32_t block[4] = {};
    CUiChSummary& s = s_game->summary;
    // The stored summary is updated in place: fields such as pvp, campaign and level are fed back
    // unchanged, and a third of 0 keeps the stored location code.
    UiChSummaryUpdate(&s, s.pvp, takeLocation, mapId, third ? third : s.locationCode, block,
                      s.appearance, s.campaign, count, first,
                      second, thirds, s.secondary, s.level, s.flag);
    (void)value;
    Array<uint8_t> bytes;
    UiChSummaryEncode(&s, &bytes);
    // The length is known after encoding and not before. 64 bytes still go out, 65 do not. The
    // stored summary keeps its update either way.
    if (bytes.count > kMaxSummaryBytes) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary of %u bytes is too long to send", bytes.count);
        return;
    }
    GameWorldLogin().sendSummary(MsCliGetCharacterName(), MsCliGetCharacterId(), bytes.count, bytes.data);
}

}  // namespace

// Releases what belongs to the map. Called when the world ends and when the Game frame is
// destroyed, so it has to work with no map loaded as well.
void UiGameLeaveMap() {
    ASSERT(s_game);
    // Skipped during the way into character creation and while creation is open. The summary reads
    // the composite, so it is sent before the current composite is cleared. The 2 and 0 are
    // placeholders that SendSummary replaces for MSCLI_NO_MAP.
    if (!(s_game->flags & UI_GAME_FLAG_ENTERING) && !Ask(UI_GAME_MSG_CREATION_ACTIVE)) SendSummary(MSCLI_NO_MAP, 2, 0);
    CpsSetCurrent(nullptr);
    if (MapIsLoaded()) {
        // The agents' models are let go while the map still exists, and the map is removed after
        // them.
        AvReleaseModels();
        MapInstall(nullptr);
    }
    FrameFlushImageCache();
}

namespace {

void OnCreate(FrameId frame) {
    ASSERT(!s_game);  // one Game frame
    // Must exist before the calls below: ShowPregame and UiGameSetPhase work on it.
    s_game = new GameState;
    s_game->frame = frame;
    // The mission client's in-game travel ends the instance and comes back
    // to the login layer's travel.
    MsCliPlaceholderSetGameTravelRoute(UiGameTravelByLogin);
    FriendApiInit();
    MsCliUiStart();
    ASSERT(!MapIsLoaded());
    for (uint32_t msg : kBroadcasts) FrameRegisterBroadcast(frame, msg);
    // The email is set before ShowPregame, which reads it back from the mission client for the
    // login box.
    if (const StartupBlock* block = UiGetStartupBlock()) {
        MsCliSetAccountEmail(block->email);
        EdSetMailFrom(block->email);
    }
    GmCtlTextureCacheAddUser();
    ShowPregame();
}

void OnDestroy() {
    // Comes first because it still needs the state, and it may send a last summary before the
    // mission client's UI part is stopped.
    UiGameLeaveMap();
    MsCliUiStop();
    FriendApiShutdown();
    GmCtlTextureCacheRemoveUser();
    MsCliPlaceholderSetGameTravelRoute(nullptr);
    delete s_game;
    // Lets the accessors answer their defaults again and allows a new Game frame to pass the
    // assert in OnCreate.
    s_game = nullptr;
}

// First agent data: the game view takes over from the pre-game screens. The
// notice comes from the network: when the load screen it expects is missing
// the view starts anyway and the line says so.
void StartView() {
    if (Child(UI_GAME_CHILD_VIEW)) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: first agent data again while the game view runs; ignored");
        return;
    }
    // Relies on the child ids from ACCOUNT_CREATE to ERROR being consecutive. A new id placed
    // between them is destroyed here too.
    for (uint32_t id = UI_GAME_CHILD_ACCOUNT_CREATE; id <= UI_GAME_CHILD_ERROR; ++id) DestroyChild(id);
    // Connect-flag bit 0 (a map entered without a load screen) tells the
    // view a cinematic is pending; the view then shows no world until the
    // cinematic starts. It is passed on only while the cinematic client has
    // a cinematic to play, else the world would never show.
    uint32_t viewFlags = s_game->connectFlags;
    if (!CiCliIsCinematicRunning()) viewFlags &= ~GM_VIEW_CREATE_CINEMATIC_PENDING;
    const FrameId view = FrameCreate(s_game->frame, GM_VIEW_STYLE, UI_GAME_CHILD_VIEW, GmViewProc, viewFlags,
                                     u"GmView");
    FrameSetLayer(view, GM_VIEW_LAYER);
    UiGameWatchView(view);
    char name[64];
    StrToUtf8(name, sizeof name, MsCliGetCharacterName());
    UiSay("map %u entered as \"%s\"; the game view is up", MsCliGetMapId(), name);
    // The view is already up beneath the load screen when that is told to finish. With the flag
    // set, the load screen is left alone here and is told at UI_GAME_MSG_LOAD_DONE.
    if (!(s_game->connectFlags & MSCLI_CONNECT_NO_LOAD_SCREEN)) {
        if (FrameId load = Child(UI_GAME_CHILD_LOAD)) {
            FrameSendMessage(load, FRAME_MSG_FIRST_USER, 0, 0);
        } else {
            LogMsg(LOG_LEVEL_ERROR,
                   u"UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. (s_flags = %u) "
                   u"(s_missionConnectFlags = %u)",
                   uint32_t(s_game->flags), s_game->connectFlags);
        }
    }
    StoreSetActive(true);
    const uint32_t map = MsCliGetMapId();
    // From here on the visited district is remembered for UiChooseDistrict. Instances of a type
    // other than 0 are not remembered.
    if (MsCliGetInstanceType() != 0 || map >= MSCLI_NO_MAP) return;
    const uint32_t type = ConstMissionGet(map)->mapType;
    // UiChooseDistrict forces region -2 for type 19, so remembering such a visit would replace the
    // player's own region with it.
    if (type == 4 || type == 19) return;
    const int32_t language = MsCliGetDistrictRegion(), region = GcGetDistrictRegion();
    // The region range matches what UiChooseDistrict accepts back. Out-of-range values leave the
    // earlier preferences as they were.
    if (language < 0 || language >= 18 || region < -2 || region >= 7) return;
    PrSetValue(kPrLastLanguage, uint32_t(language));
    PrSetValue(kPrLastRegion, uint32_t(region));
    // Region -2 updates the last pair but not this one. After a visit to region 2 and then to
    // region -2, the last region is -2 and this one is still 2.
    if (region != -2) {
        PrSetValue(kPrLastNonIntlLanguage, uint32_t(language));
        PrSetValue(kPrLastNonIntlRegion, uint32_t(region));
    }
}

// The game camera starts at the map's entry point, looking along the
// third value (its yaw).
void PlaceCamera(const float position[2], float yaw) {
    Vec3 eye, target;
    // Derives eye and target from the map's entry point. The field of view is then turned from
    // degrees to radians, so 60 becomes about 1.047.
    GmCamDefaultEye(position[0], position[1], yaw, &eye, &target);
    GmCamRigSetDirect(GmCamGetRig(), 0, eye, target, GmCamGetFieldOfView() * float(M_PI / 180.0), false);
}

// One frame of the new map made off screen from the placed camera, so that
// its models and materials exist before the game view first draws it;
// nothing reaches the device's picture.
void WarmCaches() {
    // Without a map or a graphics device there is nothing to prepare, and the map load goes on
    // without it.
    if (!MapIsLoaded() || GrDeviceGetDefaultId() == GR_ID_INVALID) return;
    Vec3 eye, target;
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    // Equal points give no direction to look in.
    if (eye.x == target.x && eye.y == target.y && eye.z == target.z) return;
    // Up is negative z in this world.
    const Vec3 up{0, 0, -1};
    Vec3 direction{0, 1, 0};
    // Gets the direction by address, and the same variable is passed on to ModelViewChanged, so
    // this call comes first.
    MapUpdate(eye, target, 0, up, &direction);
    ModelSetOffscreenMode(1);
    ModelViewChanged(eye, direction);
    Array<Handle> list, second;
    // The two lists are thrown away. The draw is made for what it loads.
    MapDraw(&list, &second, 0, nullptr, nullptr);
    // Has to be reached whenever the mode was set, or the view's own drawing would stay off
    // screen. An early return added between the two calls would break that.
    ModelSetOffscreenMode(0);
}

// Loads the map the mission client asks for and reports back through the record. Sound, camera and
// agent views are set up after a successful load, since they work on the new map.
void OnMapLoad(const MsCliMapLoad& load) {
    // Drops a count still running for an earlier phase, so that UiGameSetPhase registers afresh
    // for phase 4.
    FrameUnregisterBroadcast(s_game->frame, FRAME_MSG_TIME_ADVANCED);
    s_game->ticking = false;
    UiGameSetPhase(4);
    SndStopAll(500);
    const uint32_t file = load.mapFileName ? FileIdFromName(load.mapFileName) : 0;
    // Without its file the map world loads the default map in its place.
    const bool stored = file && FileHasStream(nullptr, file, 0);
    const bool ok = load.mapFileName && MapLoad(load.mapFileName, nullptr, 0);
    // 0 reports success and 1 failure. The pointer is optional.
    if (load.result) *load.result = ok ? 0 : 1;
    UiSay("map %u %s (file %u%s)", load.mapId, ok ? "loaded" : "failed to load", file,
          stored ? "" : ", not in the archive: the default map");
    // After a failure the connect flags, the map id and the camera keep their earlier values.
    if (!ok) return;
    s_game->connectFlags = load.connectFlags;
    MapSetMapId(load.mapId);
    SndSetMapMusicKey(load.mapId);
    SndSetMusic(load.musicFlag ? 0 : 1, 0);
    // The agent views start again over the map's extents.
    AvMapChanged();
    // The camera must be placed first: WarmCaches reads its eye and target back to decide what to
    // draw.
    PlaceCamera(load.camera, load.cameraThird);
    WarmCaches();
}

void OnLoadScreen(const MsCliLoadScreen* record) {
    // On the way into character creation the pre-game frame must survive, and destroying the
    // children below would remove it.
    if (s_game->flags & UI_GAME_FLAG_ENTERING) return;
    s_game->flags = 0;
    StoreSetActive(false);
    // Removes the game view as well when the player travels from one map to another.
    FrameDestroyChildren(s_game->frame);
    LdFrameRecord r{};
    if (record) r = LdFrameRecord{record->mapId, record->snapshot, record->downloadSet};
    // The record is a local, so the load screen has to take what it needs from it while it is
    // being created. Without a record from the sender its fields are 0.
    const FrameId load = FrameCreate(s_game->frame, 128, UI_GAME_CHILD_LOAD, LdFrameProc,
                                     reinterpret_cast<uintptr_t>(&r), u"LdFrame");
    FrameSetLayer(load, 0);
    UiGameSetPhase(3);
    UiSay("load screen up for map %u", r.mapId);
}

void OpenCreation() {
    // The wait is over whether or not the screen is opened, so the dialog goes before the check.
    DestroyChild(UI_GAME_CHILD_WAIT_ENTER);
    if (!(s_game->flags & UI_GAME_FLAG_ENTERING)) return;
    DnCancelPending();
    UiGameSetPhase(2);
    const FrameId pregame = Child(UI_GAME_CHILD_PREGAME);
    if (pregame) FrameSendMessage(pregame, UI_PREGAME_MSG_START_CREATION, 0, 0);
    if (Child(UI_GAME_CHILD_CHAR_CREATE)) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: character creation asked for while it is open; ignored");
        return;
    }
    // The pre-game frame is handed over to the creation screen and stays alive beneath it.
    const CharCreateParam param{uint32_t(s_game->flags & UI_GAME_FLAG_PVP_ONLY ? 1 : 0), pregame};
    const FrameId create = FrameCreate(s_game->frame, 128, UI_GAME_CHILD_CHAR_CREATE, CharCreateProc,
                                       reinterpret_cast<uintptr_t>(&param), u"CharCreate");
    FrameSetLayer(create, 1);
    UiSay("character creation open (%s)", param.pvpOnly ? "PvP only" : "role-playing");
}

// The reconnect offers in OnWorldEnded and OnTravelResult depend on this: they are made when the
// last instance belongs to the character now selected.
bool LastInstanceIsOurs() { return MsCliIsLastInstance(MsCliGetCharacterId()) != 0; }

// Takes the view and the map down, then picks the next screen: none if another world is being
// entered, else back from creation, a reconnect offer, a logout, or the pre-game screen.
void OnWorldEnded(uint32_t result) {
    UiSay("the map world ended (result %u)", result);
    // The view goes before UiGameLeaveMap, because it draws the map that is removed there.
    DestroyChild(UI_GAME_CHILD_VIEW);
    GmApiSkillIconReset();
    UiDistrictCountsPrune();
    UiGameLeaveMap();
    // During a journey from map to map the next world is already on its way, so no pre-game screen
    // may come up and no error is shown.
    if (Ask(UI_GAME_MSG_STAY_IN_WORLD) || MsCliIsEntering()) return;
    if (Ask(UI_GAME_MSG_CREATION_ACTIVE)) {
        DestroyChild(UI_GAME_CHILD_CHAR_CREATE);
        if (FrameId p = Child(UI_GAME_CHILD_PREGAME)) FrameSendMessage(p, UI_PREGAME_MSG_BACK_FROM_CREATION, 0, 0);
        UiGameSetPhase(1);
    } else if (result == 7 && LastInstanceIsOurs()) {
        // The reconnect dialog takes the place of both the pre-game screen and the error box,
        // hence the return. The player's answer arrives in OnChild.
        const UiReconnectParam p{0, TextEncodeId(kTextReconnectLost)};
        FrameCreate(s_game->frame, 32, UI_GAME_CHILD_RECONNECT, UiReconnectProc, reinterpret_cast<uintptr_t>(&p),
                    u"DlgReconnect");
        return;
    } else if (s_game->flags & (UI_GAME_FLAG_ENTERING | UI_GAME_FLAG_QUIT)) {
        // The quit flag is what sends the player to a logout here instead of to the pre-game
        // screen while still logged in.
        s_game->flags &= uint8_t(~(UI_GAME_FLAG_ENTERING | UI_GAME_FLAG_QUIT));
        UiGameLogout();
    } else {
        UiGameToPregame();
    }
    // Shown last, because the logout and the return to pre-game destroy the children of the frame.
    // Results 0 and 1 bring no box.
    if (result != 0 && result != 1) UiErrorShow(s_game->frame, UI_GAME_CHILD_ERROR, kErrorKindWorld, &result, 4);
}

void OnTravelResult(const MsCliTravelResult* r, uint32_t size) {
    // Any answer ends the wait, even one without a result word.
    DestroyChild(UI_GAME_CHILD_WAIT_TRAVEL);
    if (!r || size < 4) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: travel result without its result word; ignored");
        return;
    }
    const uint32_t result = r->result;
    // Success: the wait-for-entering dialog, if up, and the hidden screens stay as they are.
    if (result == 0) return;
    DestroyChild(UI_GAME_CHILD_WAIT_ENTER);
    // Tested before MsCliEndInstance below, which would give up the instance that the player is
    // being offered.
    if ((result == 5 || result == 187) && LastInstanceIsOurs()) {
        const UiReconnectParam p{1, TextEncodeId(kTextReconnectTravel)};
        FrameCreate(s_game->frame, 32, UI_GAME_CHILD_RECONNECT, UiReconnectProc, reinterpret_cast<uintptr_t>(&p),
                    u"DlgReconnect");
        return;
    }
    MsCliEndInstance();
    // Result 1 shows no error box. It logs out, except on the way into character creation.
    if (result == 1) {
        if (!(s_game->flags & UI_GAME_FLAG_ENTERING)) UiGameLogout();
        return;
    }
    if (result == 106 || result == 116) {
        FrameCreate(s_game->frame, 0x4000, UI_GAME_CHILD_ACCOUNT_MANAGE, ActEditProc, 0, u"ActEdit");
        UiErrorCreateBox(s_game->frame, UI_GAME_CHILD_TRAVEL_ERROR, TextEncodeId(kTextTravelError), 0, 0);
        return;
    }
    // The whole record is passed with its size, not just the result word.
    UiErrorShow(s_game->frame, UI_GAME_CHILD_VIEW_BOX_B, kErrorKindTravel, r, size);
}

void OnAccountData(const GcAccountData* record) {
    if (!record) return;
    UiContextSetAccount(record->accountId);
    // The previous account's preferences are dropped before the new account's are applied, so none
    // of them remain where the new data is silent.
    PrDiscardAndReset();
    GuCliReset();
    MsCliSetAccountEmail(record->email);
    EdSetMailFrom(record->email);
    Array<uint8_t> prefs;
    GameWorldLogin().getStoredPrefs(&prefs);
    // An account with nothing stored keeps the defaults from the reset.
    if (prefs.count) PrApplyAccountBlob(prefs.count, prefs.data);
    const FrameId pregame = Child(UI_GAME_CHILD_PREGAME);
    if (pregame) FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, reinterpret_cast<uintptr_t>(record), 0);
    // An account with no territory, no content and no features is sent straight to the account
    // screen.
    if (record->territory == -1 && !record->contentMask && !record->featureMask)
        FrameCreate(s_game->frame, 0x4000, UI_GAME_CHILD_ACCOUNT_MANAGE, ActEditProc, 0, u"ActEdit");
    InSetTerritory(record->territory);
    // The account's territory may rule out the text language chosen so far.
    uint32_t reason = 0;
    // Read before the reset below so that the message can name the refused language and not its
    // replacement.
    const int32_t language = UiLanguageGetCurrent(0);
    if (!UiLanguageCheck(language, 0, &reason)) {
        UiLanguageResetDefaults();
        if (reason == UI_LANGUAGE_REFUSED_TERRITORY)
            UiErrorCreateBox(0, 0,
                             TextEncodeIdArgs(kTextLanguageRefused, TEXT_PARAM_SEG1,
                                              TextEncodeId(LangGetNameTextId(language)), TEXT_PARAM_END),
                             0, 0);
    }
    if (MsCliIsLastInstance(record->characterId)) {
        const UiReconnectParam p{0, TextEncodeId(kTextReconnectLogin)};
        FrameCreate(s_game->frame, 32, UI_GAME_CHILD_RECONNECT_LOGIN, UiReconnectProc,
                    reinterpret_cast<uintptr_t>(&p), u"DlgReconnect");
    }
    if (PrGetFlag(kPrFlagSkillOffer))
        FrameCreate(s_game->frame, 0, UI_GAME_CHILD_SKILL_OFFER, ActDlgConciseSkillTextOfferProc, 0, u"SkillOffer");
}

// The record holds the character id at 0, the name at 16, the summary size at 56, the summary at
// 60 to 123 and the status at 124. memcpy reads the numbers without asking for alignment.
void OnPlay(const uint8_t* record) {
    MsCliSetCharacterId(record);
    MsCliSetCharacterName(reinterpret_cast<const char16_t*>(record + 16));
    uint32_t size, status;
    std::memcpy(&size, record + 56, 4);
    std::memcpy(&status, record + 124, 4);
    if (size > kMaxSummaryBytes) size = 0;  // the list's record holds at most 64 bytes
    UiGameEnter(MSCLI_NO_MAP, UiGameEnterRecord{nullptr, status, size, record + 60});
}

void EnterWorld(uint32_t value) {
    DestroyChild(UI_GAME_CHILD_WAIT_ENTER);
    DlgNetCancel(s_game->frame, 0, UI_GAME_CHILD_WAIT_ENTER);
    ShowScreens(false);
    // Set before the request goes out. It keeps OnLoadScreen from replacing the screens, lets
    // OpenCreation through and holds back the summary.
    s_game->flags |= UI_GAME_FLAG_ENTERING;
    if (value) s_game->flags |= UI_GAME_FLAG_PVP_ONLY;
    else s_game->flags &= uint8_t(~UI_GAME_FLAG_PVP_ONLY);
    MsCliEnterGame(value);
}

void ReconnectDenied() {
    // The logout comes first because it destroys the children, and the box would go with them.
    UiGameLogout();
    UiErrorCreateBox(s_game->frame, UI_GAME_CHILD_ERROR, TextEncodeId(kTextReconnectFailed), 0, 0);
}

void OnPregameNotice(const FrameNotifyRecord& n) {
    const FrameId pregame = n.frame;
    switch (n.code) {
        case UI_PREGAME_NOTIFY_CREATE_ACCOUNT:
        case UI_PREGAME_NOTIFY_CREATE_ACCOUNT_PLAIN:
            // With language 7 in territories 5 and 6 an account is created on a web page, and the
            // pre-game screen stays enabled.
            if (UiLanguageGet(0) == 7 && (InGetTerritory() == 5 || InGetTerritory() == 6)) {
                UiOpenUrlById(26);
                break;
            }
            // The pre-game screen is switched off beneath the account screen. Notice 6 from that
            // screen switches it on again in OnChild.
            FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 0, 0);
            FrameCreate(s_game->frame, n.code == UI_PREGAME_NOTIFY_CREATE_ACCOUNT ? 0 : 0x8000,
                        UI_GAME_CHILD_ACCOUNT_CREATE, ActCreateProc,
                        n.code == UI_PREGAME_NOTIFY_CREATE_ACCOUNT ? n.wparam : 0, u"ActCreate");
            break;
        case UI_PREGAME_NOTIFY_MANAGE_ACCOUNT:
        case UI_PREGAME_NOTIFY_MANAGE_LOGIN:
            FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 0, 0);
            FrameCreate(s_game->frame, n.code == UI_PREGAME_NOTIFY_MANAGE_ACCOUNT ? 0 : 0x2000,
                        UI_GAME_CHILD_ACCOUNT_MANAGE, ActEditProc, 0, u"ActEdit");
            break;
        case UI_PREGAME_NOTIFY_STORE: {
            if (!s_storeProc) {
                LogMsgA(LOG_LEVEL_NOTICE, "the store was asked for, but no store frame is bound (UiGameSetStoreProc)");
                break;
            }
            // The store runs in the same phase as character creation, and pending downloads are
            // cancelled for it in the same way.
            DnCancelPending();
            UiGameSetPhase(2);
            FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 0, 0);
            FrameCreate(s_game->frame, 64, UI_GAME_CHILD_STORE, s_storeProc, n.wparam, u"Store");
            break;
        }
        case UI_PREGAME_NOTIFY_ACCOUNT_DATA: OnAccountData(reinterpret_cast<const GcAccountData*>(n.wparam)); break;
        case UI_PREGAME_NOTIFY_PLAY:
            if (n.wparam) OnPlay(reinterpret_cast<const uint8_t*>(n.wparam));
            break;
        case UI_PREGAME_NOTIFY_EMAIL: MsCliSetAccountEmail(reinterpret_cast<const char16_t*>(n.wparam)); break;
        case UI_PREGAME_NOTIFY_ENTER: EnterWorld(uint32_t(n.wparam)); break;
        default: break;
    }
}

// Answers from the child frames, sorted by child id. The same code means different things for
// different children, so a number such as 6 has to be read together with its id.
void OnChild(const FrameNotifyRecord& n) {
    // Lower codes belong to the frame system itself and carry no answer from a dialog.
    if (n.code < FRAME_NOTIFY_FIRST_USER) return;
    const FrameId pregame = Child(UI_GAME_CHILD_PREGAME);
    auto enablePregame = [pregame] {
        if (pregame) FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 1, 0);
    };
    switch (n.childId) {
        case UI_GAME_CHILD_ACCOUNT_CREATE:
            if (n.code == 6) enablePregame();
            break;
        case UI_GAME_CHILD_ACCOUNT_MANAGE:
            if (n.code == 6) enablePregame();
            if (n.code == 7) UiOpenUrlById(48);
            break;
        case UI_GAME_CHILD_CHAR_CREATE:
            if (n.code == 6) UiGameLogout();
            if (n.code == 7) {
                s_game->flags &= uint8_t(~UI_GAME_FLAG_ENTERING);
                // The wparam of 0 makes this frame's own handler skip its flags.
                FrameBroadcast(UI_GAME_MSG_EXIT_REQUEST, 0, 0);
            }
            if (n.code == 8 && n.wparam) {
                // Close to the record in OnPlay but not the same: the map id comes at 56, so the
                // summary size moves to 60 and the summary to 64.
                const auto* rec = reinterpret_cast<const uint8_t*>(n.wparam);
                // Must be cleared before UiGameEnter, or OnLoadScreen would ignore the load screen
                // of the new character's first map.
                s_game->flags &= uint8_t(~UI_GAME_FLAG_ENTERING);
                MsCliSetCharacterId(rec);
                MsCliSetCharacterName(reinterpret_cast<const char16_t*>(rec + 16));
                uint32_t map, size;
                std::memcpy(&map, rec + 56, 4);
                std::memcpy(&size, rec + 60, 4);
                if (size > kMaxSummaryBytes) size = 0;
                UiGameEnter(map, UiGameEnterRecord{nullptr, 4, size, rec + 64});
            }
            break;
        case UI_GAME_CHILD_STORE:
            if (n.code == 6 && pregame) {
                FrameSendMessage(pregame, UI_PREGAME_MSG_ENABLE_SCREEN, 1, 0);
                // The character list may be out of date after a visit to the store.
                FrameSendMessage(pregame, UI_PREGAME_MSG_REFRESH_SELECT, 0, 0);
            }
            break;
        case UI_GAME_CHILD_PREGAME: OnPregameNotice(n); break;
        case UI_GAME_CHILD_WAIT_ENTER:
            if (n.code == DLG_MSG_RESULT_BUTTON2) {
                // The requests are cancelled before the screens come back, so the player cannot
                // start a new one while the old one is pending.
                MsCliCancelPendingRequests();
                ShowScreens(true);
                DestroyChild(UI_GAME_CHILD_WAIT_ENTER);
            }
            break;
        case UI_GAME_CHILD_RECONNECT:
            if (n.code == UI_RECONNECT_RESULT_NO) {
                MsCliEndInstance();
                UiGameLogout();
            } else if (n.code == UI_RECONNECT_RESULT_YES) {
                // On this answer the dialog is closed by hand. After a refusal the logout removes
                // it along with the other children.
                DestroyChild(UI_GAME_CHILD_RECONNECT);
                if (!MsCliReconnectInstance()) ReconnectDenied();
            }
            break;
        case UI_GAME_CHILD_RECONNECT_LOGIN:
            // Any answer closes the dialog, even one that is neither yes nor no.
            DestroyChild(UI_GAME_CHILD_RECONNECT_LOGIN);
            if (n.code == UI_RECONNECT_RESULT_NO) {
                MsCliEndInstance();
            } else if (n.code == UI_RECONNECT_RESULT_YES) {
                GcCharacterSummary c{};
                // No character has been picked this early after a login, so the call is made
                // without a name. The record starts zeroed, and the id and name of what is found
                // are set before the reconnect, which is made for that character.
                GameWorldLogin().findCharacter(nullptr, &c);
                MsCliSetCharacterId(c.key);
                MsCliSetCharacterName(c.name);
                FrameBroadcast(UI_GAME_MSG_WORLD_STATE, 1, 0);
                FriendApiSetMyStatus(1);
                if (!MsCliReconnectInstance())
                    UiErrorCreateBox(s_game->frame, UI_GAME_CHILD_ERROR, TextEncodeId(kTextReconnectFailed), 0, 0);
            }
            break;
        case UI_GAME_CHILD_RETRY:
            // Repeats the stored request without force.
            if (n.code == 11) UiGameTravel(s_game->last, 0);
            if (n.code == 9) FrameBroadcast(UI_GAME_MSG_BACK_TO_SELECT, 0, 0);
            break;
        case UI_GAME_CHILD_WAIT_TRAVEL:
            if (n.code == DLG_MSG_RESULT_BUTTON2) {
                MsCliCancelPendingRequests();
                ShowScreens(true);
                DestroyChild(UI_GAME_CHILD_WAIT_TRAVEL);
                FrameBroadcast(UI_GAME_MSG_BACK_TO_SELECT, 0, 0);
            }
            break;
        case UI_GAME_CHILD_VIEW_BOX_A:
            if (n.code == 6) UiGameLogout();
            if (n.code == 7) UiGameToPregame();
            break;
        case UI_GAME_CHILD_VIEW_BOX_B:
            if (n.code == 6) {
                UiGameLogout();
                // Sent after the logout, so it is the newly created pre-game frame that can
                // receive it.
                FrameBroadcast(UI_GAME_MSG_BACK_TO_SELECT, 0, 0);
            } else if (n.code == 7) {
                // The same waiting state as in UiGameTravel, but the mission client repeats its
                // own request and s_game->last is not used.
                DlgNetCancel(s_game->frame, 0, UI_GAME_CHILD_WAIT_TRAVEL);
                ShowScreens(false);
                MsCliRetryTravel();
            }
            break;
        default: break;
    }
}

// For journeys that name no more than a map: region, district and language keep their "not chosen"
// values.
void TravelTo(uint32_t kind, uint32_t map, uint32_t force) {
    MsCliTravelRequest r = UiGameTravelDefault();
    r.kind = kind;
    r.mapId = map;
    UiGameTravel(r, force);
}

}  // namespace

uint32_t UiGameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
        case FRAME_MSG_CREATE: OnCreate(rec->frame); break;
        case FRAME_MSG_DESTROY:
            // A frame that does not own the state must not tear it down.
            if (s_game && s_game->frame == rec->frame) OnDestroy();
            break;
        case FRAME_MSG_NOTIFY: OnChild(*reinterpret_cast<const FrameNotifyRecord*>(wparam)); break;
        case FRAME_MSG_TIME_ADVANCED:
            // A tick may still arrive after the frame stopped listening. Counting it would trip
            // the assert in OnTick.
            if (s_game->ticking) OnTick();
            break;
        case UI_GAME_MSG_AGENT_DATA_FIRST: StartView(); break;
        case UI_GAME_MSG_VIEW_START:
            // The view may already be up at this message, which is normal here. The
            // first-agent-data message logs that case instead.
            if (!Child(UI_GAME_CHILD_VIEW)) StartView();
            break;
        case UI_GAME_MSG_LOAD_DONE:
            if (s_game->connectFlags & MSCLI_CONNECT_NO_LOAD_SCREEN)
                if (FrameId load = Child(UI_GAME_CHILD_LOAD)) FrameSendMessage(load, FRAME_MSG_FIRST_USER, 0, 0);
            break;
        case UI_GAME_MSG_STOP_ENTER: MsCliStopEnterRequest(); break;
        case UI_GAME_MSG_OPEN_CREATION: OpenCreation(); break;
        case UI_GAME_MSG_MAP_LOAD:
            if (wparam) OnMapLoad(*reinterpret_cast<const MsCliMapLoad*>(wparam));
            break;
        case UI_GAME_MSG_SEND_SUMMARY: {
            const auto* s = reinterpret_cast<const UiGameSummaryRequest*>(wparam);
            if (s) SendSummary(s->mapId, s->value, s->third);
            break;
        }
        case UI_GAME_MSG_EXIT_REQUEST:
            // The flag set here is read when the world ends: lparam 0 leads to a logout, another
            // value to the pre-game screen while still logged in.
            if (wparam) {
                s_game->flags |= UI_GAME_FLAG_EXIT;
                if (lparam == 0) s_game->flags |= UI_GAME_FLAG_QUIT;
                else s_game->flags &= uint8_t(~UI_GAME_FLAG_QUIT);
            }
            break;
        case UI_GAME_MSG_NOTICE:
            if (wparam) {
                DestroyChild(UI_GAME_CHILD_NOTICE);
                const FrameId box = DlgMsg(s_game->frame, 0x288000, UI_GAME_CHILD_NOTICE,
                                           reinterpret_cast<const TextWord*>(wparam));
                DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, 23);
            }
            break;
        case UI_GAME_MSG_WORLD_ENDED: {
            uint32_t result = 0;
            // lparam is the size of the data. A missing or short record counts as result 0, which
            // shows no error.
            if (wparam && lparam >= 4) std::memcpy(&result, reinterpret_cast<const void*>(wparam), 4);
            OnWorldEnded(result);
            break;
        }
        case UI_GAME_MSG_LOAD_SCREEN: OnLoadScreen(reinterpret_cast<const MsCliLoadScreen*>(wparam)); break;
        case UI_GAME_MSG_TRAVEL_RESULT:
            OnTravelResult(reinterpret_cast<const MsCliTravelResult*>(wparam), uint32_t(lparam));
            break;
        case UI_GAME_MSG_PRELOAD_ICONS: GmCtlTextureCachePreloadList(uint32_t(wparam), reinterpret_cast<const uint32_t*>(lparam)); break;
        case UI_GAME_MSG_RETRY_NOTICE:
            if (wparam) {
                DestroyChild(UI_GAME_CHILD_RETRY);
                FrameCreate(s_game->frame, UI_ART_NOTICE_STYLE, UI_GAME_CHILD_RETRY, UiArtNoticeProc, wparam,
                            u"RetryNotice");
            }
            break;
        case UI_GAME_MSG_PLAY_AGAIN:
            // The record carries no map, key or summary, so those steps of the choice in
            // UiGameEnter are passed over.
            UiGameEnter(MSCLI_NO_MAP, UiGameEnterRecord{nullptr, 4, 0, nullptr});
            break;
        case UI_GAME_MSG_QUERY_SCREEN:
            if (wparam) *reinterpret_cast<uint32_t*>(wparam) = ScreenAnswer();
            break;
        case UI_GAME_MSG_TRAVEL_549: TravelTo(UI_GAME_TRAVEL_MAP, 549, 1); break;
        case UI_GAME_MSG_TRAVEL_KEY:
            if (wparam) {
                MsCliTravelRequest r = UiGameTravelDefault();
                r.kind = UI_GAME_TRAVEL_KEY;
                std::memcpy(r.instanceKey, reinterpret_cast<const void*>(wparam), 16);
                UiGameTravel(r, 1);
            }
            break;
        case UI_GAME_MSG_TRAVEL_BASE:
            // Does nothing while no base map is known.
            if (MsCliGetBaseMapId() != MSCLI_NO_MAP) TravelTo(UI_GAME_TRAVEL_MAP, MsCliGetBaseMapId(), 0);
            break;
        case UI_GAME_MSG_TRAVEL_KIND2: TravelTo(UI_GAME_TRAVEL_KIND2, MSCLI_NO_MAP, 1); break;
        case UI_GAME_MSG_TRAVEL_MAP:
            if (wparam) {
                const auto* m = reinterpret_cast<const UiGameTravelMapRecord*>(wparam);
                MsCliTravelRequest r = UiGameTravelDefault();
                r.kind = UI_GAME_TRAVEL_MAP;
                r.mapId = m->map;
                r.region = m->region;
                r.language = m->language;
                r.district = m->district;
                UiGameTravel(r, 1);
            }
            break;
        default: return FrameCallNext(rec, wparam, lparam);
    }
    // Messages handled above are passed on as well, so the next procedure in the chain sees all of
    // them.
    return FrameCallNext(rec, wparam, lparam);
}
