/*
 * Shows the skills a store item contains, grouped by profession, two to a row. Fill looks the item
 * up in kPacks, and AddGroup makes each group's header and pair rows and asks for the skill names
 * to be decoded. The names come back one at a time in OnText, matched by cookie; once a group has
 * all its names it is sorted, and Refill sends the pairs to the existing rows. A row's child id is
 * its position in the list, so AddGroup, OnRect and Refill have to count rows alike. The pair rows
 * fetch and draw their icons.
 */
#include "Ui/Store/StoreSkillList.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiIcon.h"
#include "Ui/Store/StoreFile.h"

namespace {
constexpr uint32_t kProfessionText[STORE_SKILL_PROFESSIONS] = {57818, 2041, 2042, 2043, 2044, 2045,
                                                               2046,  2047, 2048, 31548, 31549};
constexpr uint32_t kCaptionText = 353, kCaptionColour = 0xFFFFEAB8, kTextStyle = 0x300;
constexpr uint32_t kSkipFlags = 0x80000 | 0x2000000, kMarkedFlag = 0x4;
constexpr uint32_t kMarkedColour = 0xFFE6B932, kNormalColour = 0xFFF0F0F0;
constexpr uint32_t kSeparatorImage = 200559;

// lastProfession is inclusive, and withCore adds the skills of campaign 0 to the same groups. Item
// 28 thus lists professions 0 to 8, nine groups, each read from campaign 0 and then campaign 2;
// item 51 reads campaign 2 alone.
struct Pack {
    uint32_t item, campaign, lastProfession;
    bool     withCore;
};
// No item appears twice, so a fill makes groups of one campaign, in rising profession order;
// Refill's row count depends on that order.
constexpr Pack kPacks[] = {
    {27, 1, 6, true},   {28, 2, 8, true},   {29, 3, 10, true},  {49, 0, 6, false},
    {50, 1, 6, false},  {51, 2, 8, false},  {52, 3, 10, false}, {53, 4, 10, false},
};

// The pair row's state: the two skill ids it shows, whether each one's icon
// file has arrived, and the image list cell each icon is composed in.
struct PairRow {
    uint32_t        skills[2] = {};
    bool            ready[2] = {};
    // The lists are made when an icon is first drawn, kept for later pairs and closed with the
    // row.
    HFrameImageList lists[2] = {};
    uint32_t        cells[2] = {};
    ~PairRow() {
        for (HFrameImageList& l : lists)
            if (l) HandleClose(l);
    }
};

// The icon frame (cell 0) and the marked skills' overlay (cell 2) every pair
// row lays over its icons, while any pair row exists.
constexpr uint32_t kFrameImages = 104946;
HFrameImageList    g_frameImages = nullptr;
// Counts first-use against last-frame-gone messages; the shared list is created on going from 0 to
// 1 and closed on going back to 0.
uint32_t           g_frameImagesInUse = 0;

// A half whose icon file has not arrived asks for it again; once it is
// there the row draws it.
void TryIcon(FrameId frame, PairRow& row, uint32_t i) {
    if (!row.skills[i] || row.ready[i]) return;
    const uint32_t file = UiSkillIconFile(row.skills[i]);
    // If the file is not there yet, nothing more happens now; the row's next time message tries
    // again.
    if (!file || !StoreFileRequest(file, 1)) return;
    row.ready[i] = true;
    FrameInvalidate(frame);
}

void DrawIcons(FrameId frame, PairRow& row, const FrameContentRecord& c) {
    if (!(c.layers & 2)) return;
    const float g = FrameGetFontHeight(frame) / 2, half = c.width / 2;
    for (uint32_t i = 0; i < 2; ++i) {
        if (!row.ready[i] || !row.skills[i]) continue;
        // The list and its cell outlive the paint; the icon is composed into the cell anew each
        // time, since the half may show another skill by then.
        if (!row.lists[i]) {
            row.lists[i] = UiIconCreateImageList(1, 0);
            if (!row.lists[i]) continue;
            row.cells[i] = FrameImageListAllocCell(row.lists[i]);
        }
        char16_t name[4];
        FileNameFromId(UiSkillIconFile(row.skills[i]), name);
        HGrTexture icon = GrTextureCreateFromFile(name, 48);
        if (!icon) continue;
        // The icon is inset by 4 on each side; the frame and then the mark go over it, so the
        // order of these copies matters.
        FrameImageListBlitRect(row.lists[i], row.cells[i], 4, 4, icon, 0, 0, UI_ICON_CELL - 8, UI_ICON_CELL - 8, 0, 0);
        HandleClose(icon);
        if (g_frameImages) {
            FrameImageListCopyCell(row.lists[i], row.cells[i], g_frameImages, 0, 2);
            if (ConstSkillGet(row.skills[i])->flags & kMarkedFlag)
                FrameImageListCopyCell(row.lists[i], row.cells[i], g_frameImages, 2, 3);
        }
        const float x = i * half;
        FrameAddImageListCell(frame, FrameRect{x, g, x + 32, g + 32}, row.lists[i], row.cells[i], 1, nullptr);
    }
}

void SetColour(FrameId t, uint32_t colour) { FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0); }
}  // namespace

uint32_t StoreSkillProfessionText(uint32_t profession) {
    return profession < STORE_SKILL_PROFESSIONS ? kProfessionText[profession] : 0;
}

// ------------------------------------------------------------ the list
void CStoreSkillList::OnCreate(uintptr_t) {
    if (const FrameId c = FrameCreate(frame, kTextStyle, STORE_SKILL_CHILD_CAPTION, CtlTextProc, 0, u"TxtCaption")) {
        CtlTextSetText(c, TextEncodeId(kCaptionText));
        SetColour(c, kCaptionColour);
        FrameSendMessage(c, CTL_TEXT_SET_STYLE, 16, 0);
        FrameSetTextStyle(c, 8);
    }
    FrameCreate(frame, 0x20300, STORE_SKILL_CHILD_LIST, CtlDefProc, 0, u"List");
}

FrameId CStoreSkillList::RowsFrame() const { return FrameGetChild(frame, STORE_SKILL_CHILD_LIST); }

void CStoreSkillList::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info) return;
    // With font height 16 in a frame 400 high, the caption takes the top 32, a gap of 8 follows
    // and the list gets 360.
    const float g = FrameGetFontHeight(frame) / 2, captionH = 4 * g;
    if (const FrameId c = FrameGetChild(frame, STORE_SKILL_CHILD_CAPTION))
        FrameSetRect(c, {0, std::max(0.0f, info->height - captionH)}, {info->width, captionH});
    const float listH = std::max(0.0f, info->height - captionH - g);
    const FrameId list = RowsFrame();
    if (!list) return;
    FrameSetRect(list, {0, 0}, {info->width, listH});
    // Rows from the top down, in their order.
    float y = listH;
    for (uint32_t r = 0; r < m_rows; ++r)
        if (const FrameId row = FrameGetChild(list, r)) {
            const float h = FrameGetStyleFontHeight(8) * 2 + 32;
            y -= h;
            FrameSetRect(row, {0, y}, {info->width, h});
        }
}

void CStoreSkillList::AddRow(FrameProc proc, uintptr_t param) {
    if (const FrameId list = RowsFrame()) FrameCreate(list, 0, m_rows, proc, param, nullptr);
    // Counted even if no frame was made, so ids and positions stay in step with Refill.
    ++m_rows;
}

// from is the campaign whose skills are read; campaign and profession name the group they are
// filed in. Reading with from = 0 into campaign 2's group is how a pack gets its core skills.
uint32_t CStoreSkillList::Enumerate(uint32_t from, uint32_t campaign, uint32_t profession) {
    std::vector<StoreSkillEntry>& g = m_groups[campaign * STORE_SKILL_PROFESSIONS + profession];
    uint32_t cursor = 0, skill = 0, n = 0;
    while (CharCliSkillEnumByGroup(from, profession, &cursor, &skill)) {
        if (ConstSkillGet(skill)->flags & kSkipFlags) continue;
        // The empty name marks the entry as not yet decoded; OnText waits for it.
        StoreSkillEntry e{};
        e.campaign = campaign;
        e.profession = profession;
        e.skill = skill;
        g.push_back(e);
        ++n;
    }
    return n;
}

// The whole group is read before its pair rows are made, as their number follows from its size: 5
// skills give (5 + 1) / 2 = 3 rows, the last one half empty. The result counts the campaign's own
// skills; those read from campaign 0 are added to *core.
uint32_t CStoreSkillList::AddGroup(uint32_t campaign, uint32_t profession, bool withCore, uint32_t* core) {
    const uint32_t index = campaign * STORE_SKILL_PROFESSIONS + profession;
    const uint32_t headerRow = m_rows;
    AddRow(StoreSkillGroupHeaderProc, profession);
    m_flags[index] = true;
    uint32_t n = 0;
    if (withCore) *core += Enumerate(0, campaign, profession);
    n = Enumerate(campaign, campaign, profession);
    const std::vector<StoreSkillEntry>& g = m_groups[index];
    for (size_t i = 0; i < (g.size() + 1) / 2; ++i) AddRow(StoreSkillPairRowProc, 0);
    for (const StoreSkillEntry& e : g)
        FrameDecodeText(frame, TextEncodeId(ConstSkillGet(e.skill)->nameText), StoreSkillCookie(campaign, profession, e.skill));
    // In a pack without core skills an empty group keeps its header, but disabled.
    if (!withCore && g.empty())
        if (const FrameId h = FrameGetChild(RowsFrame(), headerRow)) FrameEnable(h, false);
    return n;
}

void CStoreSkillList::Fill(StoreSkillFillRecord* r) {
    r->core = r->campaign = 0;
    // The old rows go before m_rows is reset, because it bounds this loop.
    if (const FrameId list = RowsFrame())
        for (uint32_t i = 0; i < m_rows; ++i)
            if (const FrameId row = FrameGetChild(list, i)) FrameDestroy(row);
    m_rows = 0;
    for (uint32_t i = 0; i < STORE_SKILL_GROUPS; ++i) {
        m_groups[i].clear();
        m_flags[i] = false;
    }
    // An item with no pack leaves the list empty and both counts 0.
    for (const Pack& p : kPacks) {
        if (p.item != r->item) continue;
        for (uint32_t prof = 0; prof <= p.lastProfession; ++prof)
            r->campaign += AddGroup(p.campaign, prof, p.withCore, &r->core);
    }
    // Shows the skills in the order they were read, so icons can load while names are still being
    // decoded.
    Refill();
    FrameInvalidate(frame);
}

void CStoreSkillList::OnText(uintptr_t w) {
    const auto* t = reinterpret_cast<const FrameDecodedTextRecord*>(w);
    if (!t || !t->text) return;
    // Campaign in the top 8 bits, profession in the next 8, skill in the low 16: 0x0206012C is
    // campaign 2, profession 6, skill 300.
    const uint32_t campaign = t->cookie >> 24, profession = (t->cookie >> 16) & 0xFF, skill = t->cookie & 0xFFFF;
    // The profession is tested by itself too: one past the end could give an index that falls in
    // the next campaign's groups.
    if (campaign * STORE_SKILL_PROFESSIONS + profession >= STORE_SKILL_GROUPS || profession >= STORE_SKILL_PROFESSIONS)
        return;
    std::vector<StoreSkillEntry>& g = m_groups[campaign * STORE_SKILL_PROFESSIONS + profession];
    bool found = false;
    for (StoreSkillEntry& e : g)
        if (e.skill == skill) {
            StrCopy(e.name, t->text, 128);
            e.name[127] = 0;
            found = true;
        }
    // A name asked for by an earlier fill, whose skill is no longer listed, is dropped here.
    if (!found) return;
    // A name still empty puts the sort off, so the rows are not reshuffled at each arrival.
    for (const StoreSkillEntry& e : g)
        if (e.name[0] == 0) return;
    // Complete: ordinal order of the UTF-16 units; equal names keep their
    // skill order.
    std::stable_sort(g.begin(), g.end(),
                     [](const StoreSkillEntry& a, const StoreSkillEntry& b) { return StrCompareN(a.name, b.name, 128) < 0; });
    Refill();
}

void CStoreSkillList::Refill() {
    const FrameId list = RowsFrame();
    if (!list) return;
    uint32_t row = 0;
    for (uint32_t i = 0; i < STORE_SKILL_GROUPS; ++i) {
        // A header takes one row, followed by a row per two skills, the same count as in AddGroup.
        if (m_flags[i]) ++row;
        const std::vector<StoreSkillEntry>& g = m_groups[i];
        for (size_t k = 0; k < g.size(); k += 2) {
            // The second half starts empty, as skill 0, and stays so for the last of an odd
            // number. The array is gone after this pass, so the row must copy what it keeps during
            // the send.
            StoreSkillEntry pair[2] = {g[k], {}};
            if (k + 1 < g.size()) pair[1] = g[k + 1];
            if (const FrameId r = FrameGetChild(list, row)) FrameSendMessage(r, STORE_SKILL_MSG_SET_PAIR, reinterpret_cast<uintptr_t>(pair), 0);
            ++row;
        }
    }
}

bool CStoreSkillList::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    if (rec->msg == STORE_SKILL_MSG_GET_CONTROLLER && w) {
        *reinterpret_cast<CStoreSkillList**>(w) = this;
        *result = 0;
        return true;
    }
    if (rec->msg != STORE_SKILL_MSG_FILL || !w) return false;
    Fill(reinterpret_cast<StoreSkillFillRecord*>(w));
    *result = 0;
    return true;
}

uint32_t StoreSkillListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreSkillList>::Proc(rec, wparam, lparam);
}

// ------------------------------------------------------------ the rows
uint32_t StoreSkillGroupHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (const FrameId t = FrameCreate(rec->frame, kTextStyle, 0, CtlTextProc, 0, u"TxtProfession")) {
            if (const uint32_t text = StoreSkillProfessionText(uint32_t(wparam))) CtlTextSetText(t, TextEncodeId(text));
            FrameSetTextStyle(t, 8);
        }
        if (const FrameId s = FrameCreate(rec->frame, kTextStyle, 1, CtlImgProc, 0, u"ImgSeparator")) {
            char16_t name[4];
            FileNameFromId(kSeparatorImage, name);
            if (HGrMaterial m = StoreMaterialFromImage(name, 0)) {
                CtlImgImage image{m, {1, 1}, {0, 0}, 16, 16};
                StoreShowImage(s, image);
            }
        }
        return r;
    }
    case FRAME_MSG_CLIENT_RECT:
        if (wparam) {
            const auto& info = *reinterpret_cast<const FrameClientInfo*>(wparam);
            const float g = FrameGetFontHeight(rec->frame) / 2;
            // With g = 8 and a height of 80, 16 stay free at the top, the text spans 48 to 64 and
            // the separator 32 to 48.
            const float top = std::max(0.0f, info.height - 2 * g);
            if (const FrameId t = FrameGetChild(rec->frame, 0))
                FrameSetRect(t, {g, std::max(0.0f, top - 2 * g)}, {std::max(0.0f, info.width - 2 * g), 2 * g});
            if (const FrameId s = FrameGetChild(rec->frame, 1))
                FrameSetRect(s, {g, std::max(0.0f, top - 2 * g - 16)}, {std::max(0.0f, info.width - 2 * g), 16});
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t StoreSkillPairRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Null before creation and after destruction, so the cases that use the row test it first.
    auto* row = reinterpret_cast<PairRow*>(rec->userData ? *rec->userData : 0);
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        if (g_frameImagesInUse++ == 0) {
            char16_t name[4];
            FileNameFromId(kFrameImages, name);
            g_frameImages = FrameImageListCreateNamed(0, 7, 18, 56, 56, 256, 128, name, 5);
        }
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        if (g_frameImagesInUse > 0 && --g_frameImagesInUse == 0) {
            if (g_frameImages) HandleClose(g_frameImages);
            g_frameImages = nullptr;
        }
        break;
    case FRAME_MSG_CREATE: {
        *rec->userData = reinterpret_cast<uintptr_t>(new PairRow);
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        for (uint32_t i = 0; i < 2; ++i) FrameCreate(rec->frame, kTextStyle, i, CtlTextProc, 0, u"TxtSkill");
        // This broadcast is what retries icons whose files had not arrived.
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        return r;
    }
    case FRAME_MSG_TIME_ADVANCED:
        if (row)
            for (uint32_t i = 0; i < 2; ++i) TryIcon(rec->frame, *row, i);
        break;
    case FRAME_MSG_PAINT:
        if (row && wparam) DrawIcons(rec->frame, *row, *reinterpret_cast<const FrameContentRecord*>(wparam));
        break;
    case FRAME_MSG_DESTROY:
        // Closes the row's image lists as well; clearing the pointer makes later messages find no
        // row.
        delete row;
        *rec->userData = 0;
        break;
    case STORE_SKILL_MSG_SET_PAIR:
        if (row && wparam) {
            const auto* pair = reinterpret_cast<const StoreSkillEntry*>(wparam);
            for (uint32_t i = 0; i < 2; ++i) {
                row->skills[i] = pair[i].skill;
                // A new pair starts unready even for a skill shown before; TryIcon sets the flag
                // again at once if the file is there.
                row->ready[i] = false;
                TryIcon(rec->frame, *row, i);
                // The text of an empty half is left alone; sorting keeps the group's size, so that
                // half stays empty until the next fill.
                if (!pair[i].skill) continue;
                if (const FrameId t = FrameGetChild(rec->frame, i)) {
                    FrameSendMessage(t, CTL_TEXT_SET_LITERAL, reinterpret_cast<uintptr_t>(pair[i].name), 0);
                    SetColour(t, (ConstSkillGet(pair[i].skill)->flags & kMarkedFlag) ? kMarkedColour : kNormalColour);
                }
            }
            FrameInvalidate(rec->frame);
        }
        return 0;
    case STORE_SKILL_MSG_GET_PAIR:
        if (row && wparam) std::memcpy(reinterpret_cast<uint32_t*>(wparam), row->skills, sizeof row->skills);
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (wparam) {
            const auto& info = *reinterpret_cast<const FrameClientInfo*>(wparam);
            if (info.width <= 0 || info.height <= 0) break;
            // In a row 300 wide with g = 8 the second text starts at 150 + 8 + 32 = 190 and is 110
            // wide, clear of the 32 wide icon at 150.
            const float g = FrameGetFontHeight(rec->frame) / 2, half = info.width / 2;
            for (uint32_t i = 0; i < 2; ++i)
                if (const FrameId t = FrameGetChild(rec->frame, i))
                    FrameSetRect(t, {i * half + g + 32, g}, {std::max(0.0f, half - g - 32), std::max(0.0f, info.height - g)});
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

void StoreSkillPairRowSkills(FrameId row, uint32_t out[2]) {
    // Cleared first, so a missing row reads as two empty halves.
    out[0] = out[1] = 0;
    if (row) FrameSendMessage(row, STORE_SKILL_MSG_GET_PAIR, reinterpret_cast<uintptr_t>(out), 0);
}
