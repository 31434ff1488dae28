/*
 * Stores records by id in a map, each with its own copies of the two texts, and broadcasts the id
 * after a change. A set checks and copies the texts before it touches the map, so a refused record
 * leaves the stored one as it was and announces nothing. Readers get a copy of the record whose
 * text pointers lead into the stored strings.
 */
#include "Client/State/MsCliProgress.h"

#include <map>
#include <string>

#include "Base/rtl/Log.h"
#include "Engine/Frame/Frame.h"

namespace {

// The text pointers in record lead to the strings of this same object, so a copied or moved Stored
// needs them set again.
struct Stored {
    MsCliProgressRecord record{};
    std::u16string      name, description;
    bool                hasDescription = false;
};

std::map<uint32_t, Stored>& Records() {
    static std::map<uint32_t, Stored> records;
    return records;
}

// An encoded text is a run of 16-bit words ended by 0; a text longer than
// any line the server may send is refused.
constexpr size_t kLongestText = 4096;
bool Copy(const uint16_t* text, std::u16string* out) {
    out->clear();
    for (size_t i = 0; text[i]; ++i) {
        // Exactly 4096 words pass; a non-zero word at index 4096 refuses the text.
        if (i == kLongestText) return false;
        out->push_back(char16_t(text[i]));
    }
    return true;
}

void Announce(uint32_t msg, uint32_t id) {
    const uint32_t words[1] = {id};
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words), sizeof words);
}

}  // namespace

int MsCliProgressGet(uint32_t id, MsCliProgressRecord* out) {
    const auto it = Records().find(id);
    if (it == Records().end()) {
        *out = MsCliProgressRecord{};
        return 0;
    }
    *out = it->second.record;
    return 1;
}

int MsCliProgressSet(const MsCliProgressRecord& record) {
    Stored s;
    if (!record.name || !record.name[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "MsCli: progress record %u has no name; refused", record.id);
        return 0;
    }
    if (!Copy(record.name, &s.name) || (record.description && !Copy(record.description, &s.description))) {
        LogMsgA(LOG_LEVEL_ERROR, "MsCli: a text of progress record %u is longer than %zu words; refused", record.id,
                kLongestText);
        return 0;
    }
    s.hasDescription = record.description && record.description[0];
    auto [it, added] = Records().insert_or_assign(record.id, std::move(s));
    Stored& kept = it->second;
    kept.record = record;
    // Set only once the strings have reached their place in the map, because moving a short string
    // can change where its characters lie. Until here the record still holds the caller's
    // pointers.
    kept.record.name = reinterpret_cast<const uint16_t*>(kept.name.c_str());
    kept.record.description = kept.hasDescription ? reinterpret_cast<const uint16_t*>(kept.description.c_str()) : nullptr;
    Announce(added ? MSCLI_UI_PROGRESS_ADDED : MSCLI_UI_PROGRESS_CHANGED, record.id);
    return 1;
}

void MsCliProgressRemove(uint32_t id) {
    if (!Records().erase(id)) return;
    Announce(MSCLI_UI_PROGRESS_REMOVED, id);
}

void MsCliProgressReset() { Records().clear(); }
