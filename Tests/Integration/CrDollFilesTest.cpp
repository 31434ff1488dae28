// The character creation doll against a loopback file server, through the
// real downloader and file client, in a child process with its own main
// event context and a headless frame system on the recording device: the
// doll's pieces whose model files are not in the archive come off the
// figure with a waiting icon each, the doll asks the downloader for the
// files, and each piece goes on the figure once its files have arrived
// (a composite's only when both of its manifest's files are in), with the
// bytes the server holds.
#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcSrv.h"
#include "Client/State/ItemCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Platform/Posix/PosixLookup.h"
#include "Shell/DnsName.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Integration/FileSet.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/ArchiveText.h"
#include "Tests/Support/FreshChild.h"
#include "Tools/Servers/TestServer/TsFileServer.h"
#include "Ui/Pregame/CrAppearanceDoll.h"
#include "Ui/Pregame/CrContext.h"

namespace {

// Milliseconds added to the real clock that the file client reads through Now. Frame raises it in
// jumps, so waits measured on that clock run out without the test sleeping through them.
std::atomic<uint32_t> g_offset{0};
uint32_t Now() { return ExeTimeGetMs() + g_offset.load(); }

// State shared by the callbacks of the child process: Init fills it, SceneProc and Frame update
// it, and RunChild reads the results once the event loop has ended. The set pointer refers to a
// local of RunChild, which stays alive because RunChild waits for the exit before it returns.
struct Child {
    const FileSet*             set = nullptr;
    grtest::TestDevice*        device = nullptr;
    std::unique_ptr<CrContext> context;
    FrameId                    scene = 0, doll = 0;
    uint32_t                   frames = 0, idle = 0, pendingAtStart = 0, iconsAtStart = 0;
    // The last piece the scene was told for each equipment slot (-1: none).
    int64_t                    piece[CR_EQUIP_SLOTS];
    // The pending slots each time a piece went on.
    std::vector<uint32_t>      pendingWhenShown;
    std::string                failure;
    bool                       finished = false;
};
Child g;

// Keeps the first reason only, since later failures are often just consequences of it.
void Fail(const std::string& why) {
    if (g.failure.empty()) g.failure = why;
}

// Runs its body once, however often it is called. The doll goes before the context because it was
// created with a raw pointer to it, both frames go before the frame system shuts down, and the
// device goes after the frame system that was started on its handle.
void Finish() {
    if (g.finished) return;
    g.finished = true;
    if (g.doll && FrameIsValid(g.doll)) FrameDestroy(g.doll);
    if (g.scene && FrameIsValid(g.scene)) FrameDestroy(g.scene);
    g.context.reset();
    FrameShutdown();
    FrameReleaseDeadIds();
    frtest::TextStub::Unbind();
    delete g.device;
    g.device = nullptr;
    EvtQuitContext();
}

// The pre-game scene's stand-in: what the doll puts on the figure.
uint32_t SceneProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The slot number indexes the piece array, so the bound check has to come before the write.
    if (rec->msg == CR_SCENE_MSG_EQUIPMENT && rec->frame && l < CR_EQUIP_SLOTS) {
        g.piece[l] = int64_t(w);
        // While the doll is still being created g.doll is 0, so messages sent then are recorded in
        // piece but not counted here. An item of 0 means the slot was emptied and is not counted
        // either.
        if (w && g.doll) g.pendingWhenShown.push_back(CrDollPendingSlots(g.doll));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

void NoProfession(uint32_t, uint32_t) {}
void NoDye(uint32_t, uint32_t) {}
// Has static storage because the context code is handed its address.
const CrRequestSink kQuiet{NoProfession, NoDye};

uint32_t Icons() {
    CrDownloadIcon icons[CR_EQUIP_SLOTS];
    return CrDownloadIcons(FrameGetChild(g.doll, CR_DOLL_DOWNLOAD_CHILD), icons, CR_EQUIP_SLOTS);
}

// Asks for both views to agree: the scene was last told the wanted item for each slot, and the
// doll has no slot bit pending.
bool AllOn() {
    for (const SetDollPiece& p : g.set->doll)
        if (g.piece[p.equipSlot] != int64_t(p.item)) return false;
    return CrDollPendingSlots(g.doll) == 0;
}

void Frame(const EvtDispatchInfo*, const void*) {
    // Finish destroys the doll and the device, so a frame event that still arrives afterwards must
    // not touch them.
    if (g.finished) return;
    DnUpdate();
    frtest::Tick(16);
    // Only frames without a connection advance idle, and every eighth of them moves the clock on
    // by 3.5 seconds. After 24 such frames the client's clock is 10.5 seconds ahead.
    if (FcSrvGetState() != FC_STATE_CONNECTED && ++g.idle % 8 == 0) g_offset += 3500;  // connect spacing
    if (AllOn()) return Finish();
    // Twenty seconds at 60 frames a second. The success check comes first, so pieces completed in
    // the very last frame still pass.
    if (++g.frames == 60 * 20) {
        FcProgress p{};
        const uint32_t state = FcGetProgress(&p);
        Fail("the pieces were not all on after 1200 frames: pending " + std::to_string(CrDollPendingSlots(g.doll)) +
             ", file client state " + std::to_string(state) + ", received " + std::to_string(p.filesReceived) +
             " of " + std::to_string(p.filesRequested));
        Finish();
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, Frame, 0);
    FcSrvCalls calls{};
    // Set before the file client is started, so that it runs on the shifted clock from the
    // beginning.
    calls.now = Now;
    FcSrvSetCalls(calls);
    DnStartFileClient(0);
    DnSetEnabled(1);

    frtest::S() = frtest::State{};
    frtest::S().quiet = true;
    frtest::Evt() = frtest::EventStub{};
    g.device = new grtest::TestDevice;
    FrameSetEventServices(frtest::StubServices());
    FrameInit(g.device->handle);
    frtest::TextStub::Bind();
    InTestEnsureInit();
    PrLoad();

    // The creation character in the body step, wearing the set's pieces.
    CrContextSetRequestSink(&kQuiet);
    ItemCliGet();
    ItemCliInventory*  inventory = ItemCliInvCreate(5, 0);
    ItemClient::CBag*  bag = ItemCliBagNew();
    ItemCliBagInit(bag, ITEMCLI_BAG_KIND_EQUIPMENT, 0, 200, 9, nullptr);
    if (ItemCliInvAddBag(inventory, bag)) return Fail("no equipment bag"), Finish();
    // Minus one means the scene was never told about the slot, while 0 means it was told to take
    // the piece off. The check at the end of Init depends on the difference.
    for (int64_t& p : g.piece) p = -1;
    g.scene = FrameCreate(FrameGetRoot(), 0, 1, SceneProc, 0, u"Scene");
    g.context = std::make_unique<CrContext>(g.scene);
    g.context->SetPve();
    g.context->SetSex(0);
    g.context->SetChapter(1);
    g.context->OnProfessionSet(1);
    g.context->SetState(CR_DOLL_BODY_STATE);
    for (const SetDollPiece& p : g.set->doll) {
        bool existed = false;
        // A piece with a manifest is a composite made of several files; one without is a single
        // model file.
        const uint32_t flags = p.manifest.empty() ? 0 : CR_ITEM_INFO_MANIFEST;
        ItemClient::CItem* it = ItemCliItemSetInfo(p.item, p.model, 1, 0, 0, 0, 0, flags, 0, &existed);
        if (!it) return Fail("no item " + std::to_string(p.item)), Finish();
        ItemCliItemSetName(it, 0, 1, u"", {});
        it->profession = 1;
        if (ItemCliInvPutItem(inventory, it, bag, p.equipSlot)) return Fail("cannot equip"), Finish();
        g.context->OnItemAdded(p.item);
        if (!p.manifest.empty()) CpsPlaceholderSetManifest(p.model, p.manifest);
    }
    // Created after the items are equipped and their manifests set. The pending mask and icon
    // count are read before Init returns, so they show the state before Frame pumps the
    // downloader.
    g.doll = CrAppearanceDollCreate(FrameGetRoot(), 4, g.context.get());
    g.pendingAtStart = CrDollPendingSlots(g.doll);
    g.iconsAtStart = Icons();
    for (const SetDollPiece& p : g.set->doll)
        if (g.piece[p.equipSlot] != 0) Fail("slot " + std::to_string(p.equipSlot) + " was not taken off at the start");
}

std::string RunChild(const std::string& archivePath) {
    // Ends the process by signal if the event loop or a wait hangs.
    alarm(150);
    FileSet set = LoadFileSet();
    // At least two pieces are needed to see one go on while another still waits.
    if (set.doll.size() < 2) return "no doll pieces in the file set";
    ts::FileService service;
    for (const SetFile& f : set.files) service.AddFile(f.fileId, f.content);
    service.SetAnnouncement(set.depFileId, set.exeFileId);
    service.SetChunk(3000);
    ts::TestServer server;
    if (!server.Start(0, 0x7F000001)) return "cannot listen on 127.0.0.1";
    server.SetHandler(ts::Kind::File, service.MakeHandler(0));
    // Only host number 1 resolves, to the loopback address. The others are given zero addresses,
    // so the client can reach no server but this one.
    for (uint32_t n = 1; n <= FCSRV_SLOTS; ++n) {
        char16_t host[128];
        DnsBuildHostName(0, u"File", n, 0, 128, host, 0);
        std::string name(host, host + std::char_traits<char16_t>::length(host));
        uint32_t addr = htonl(0x7F000001);
        PlatLookupSetOverride(name.c_str(), &addr, n == 1 ? 1 : 0, 0);
    }
    FcSrvNet net = FcSrvDefaultNet();
    // Static so that the lambda below can read it without a capture.
    static uint16_t port;
    port = server.Port();
    net.loadPort = [] { return uint32_t(port); };
    net.savePort = [](uint32_t) {};
    FcSrvSetNet(net);

    const std::u16string path(archivePath.begin(), archivePath.end());
    uint32_t err = 0;
    HArchive handle = FileOpenArchive(path.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
    if (!handle) return "cannot create the archive";
    FileSetDefaultArchive(handle);
    ArchiveFile* archive = static_cast<ArchiveFile*>(FileGetImpl(handle));
    DnSetArchive(archive);
    // Must be set before the main context is created, because Init reads the set.
    g.set = &set;
    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) return "no main context";
    ExeWaitForExit();
    // The client stops before the server and before the archive it writes to is closed.
    DnStopFileClient();
    server.Stop();

    std::string out = g.failure;
    uint32_t waiting = 0;
    // One bit per equipment slot, in the form CrDollPendingSlots returns. Pieces in slots 2 and 4
    // would give 4 + 16 = 20.
    for (const SetDollPiece& p : set.doll) waiting |= 1u << p.equipSlot;
    if (g.pendingAtStart != waiting)
        out += "pending at the start " + std::to_string(g.pendingAtStart) + ", not " + std::to_string(waiting) + "; ";
    if (g.iconsAtStart != set.doll.size()) out += "icons at the start " + std::to_string(g.iconsAtStart) + "; ";
    // One piece went on while the other still waited, then the other.
    if (g.pendingWhenShown.size() != set.doll.size() || g.pendingWhenShown.back() != 0)
        out += "pieces went on " + std::to_string(g.pendingWhenShown.size()) + " times; ";
    // What went on the figure is what the server holds.
    for (const SetDollPiece& p : set.doll) {
        std::vector<uint32_t> files = p.manifest;
        // Without a manifest the model id itself names the one file to compare.
        if (files.empty()) files.push_back(p.model);
        for (uint32_t base : files)
            for (const SetFile& f : set.files)
                if (f.baseId == base && !SetStoredMatches(f, ArchiveFileText(archive, base)))
                    out += "base id " + std::to_string(base) + " not as the server holds it; ";
    }
    // Waits for outstanding writes while the handle is still open; a nonzero result means failure.
    if (ExeFileCommitWait(archive)) out += "commit failed; ";
    // Cleared first so that the default archive never refers to a closed handle.
    FileSetDefaultArchive(nullptr);
    HandleClose(handle);
    return out;
}

}  // namespace

TEST(CrDollFiles, ThePiecesWaitForTheirFilesFromTheFileServerAndGoOnAsTheyArrive) {
    // Declared outside the child run so that the directory holding the archive lasts until the
    // child is done.
    const FreshChildDir dir("crdollfiles");
    const std::string path = dir.Dir() + "/doll.dat";
    EXPECT_CLEAN_IN_FRESH_CHILD(RunChild(path));
}
