// What the store's tests share: the account and catalogue put back as they
// start, the store broadcasts a test sees, and the committed fixtures.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Client/Net/DnApi.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Store/StoreCart.h"

namespace storetest {

struct Broadcast {
    uint32_t  msg;
    uintptr_t w, l;
    bool operator==(const Broadcast&) const = default;
};
inline std::vector<Broadcast>& Sent() {
    static std::vector<Broadcast> sent;
    return sent;
}
inline void Record(uint32_t msg, uintptr_t w, uintptr_t l) { Sent().push_back({msg, w, l}); }

using Features = std::vector<std::pair<uint16_t, uint16_t>>;
inline void UseAccount(uint64_t content, uint64_t feature, const Features& features = {}) {
    GcAccountSetMasks(content, feature, 0);
    std::vector<uint32_t> entries;
    for (const auto& [id, value] : features) entries.push_back(uint32_t(id) | uint32_t(value) << 16);
    GcAccountSetFeatures(entries.data(), uint32_t(entries.size()));
}

inline void ResetStore() {
    ConstStorePlaceholderReset();
    UseAccount(0, 0);
    StoreSetItemsOffered(false);
    *StorePrices() = StorePriceTable{};
    Sent().clear();
}

// A downloader file client that records the file ids asked for (into
// *Asked() when set) and never delivers one.
inline std::vector<uint32_t>*& Asked() {
    static std::vector<uint32_t>* asked = nullptr;
    return asked;
}
inline const DnFileClient kRecordingFileClient = {
    [](const uint32_t* ids, uint32_t count, uint32_t) {
        if (!Asked()) return 0u;
        Asked()->insert(Asked()->end(), ids, ids + count);
        return uint32_t(Asked()->size());
    },
    [](uint32_t) {},
    [](uint32_t) { return 0u; },
    [] { return 0; },
    [](uint32_t) {},
    [](FcProgress*) { return 0u; },
    [](ArchiveFile*, bool) {},
    [] {},
    [] { return 1000u; },
    [](ArchiveFile*, uint32_t) {},
};

inline std::string Fixture(const char* name) { return std::string(VY_SOURCE_DIR) + "/Tests/Ui/Store/fixtures/" + name; }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of each line that is not a comment.
inline std::vector<std::vector<std::string>> ReadCsv(const std::string& path, char separator = ',') {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream        s(line);
        for (std::string f; std::getline(s, f, separator);) fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace storetest
