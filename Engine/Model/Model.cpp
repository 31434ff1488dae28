// Model module settings: the keep-shared-data switch and the two nesting
// counters that force real geometry and the highest level of detail.
#include "Engine/Model/Model.h"

#include "Base/rtl/Assert.h"

#include <atomic>

namespace {
std::atomic<int>      s_keepSharedData{0};
std::atomic<uint32_t> s_suppressImpostors{0};
std::atomic<uint32_t> s_forceFullDetail{0};

void CountAdjust(std::atomic<uint32_t>& counter, int on) {
    if (on) {
        counter.fetch_add(1);
    } else {
        uint32_t before = counter.fetch_sub(1);
        ASSERT(before != 0);  // more releases than requests
    }
}
}  // namespace

void ModelKeepSharedData(int keep) { s_keepSharedData.store(keep ? 1 : 0); }
void ModelSuppressImpostors(int on) { CountAdjust(s_suppressImpostors, on); }
void ModelForceFullDetail(int on) { CountAdjust(s_forceFullDetail, on); }

int      ModelGetKeepSharedData() { return s_keepSharedData.load(); }
uint32_t ModelGetSuppressImpostorCount() { return s_suppressImpostors.load(); }
uint32_t ModelGetForceFullDetailCount() { return s_forceFullDetail.load(); }

void ModelShutdown() {
    // The shared build data go now whatever the keep switch says; the
    // switch itself is the module's only shared state so far.
    s_keepSharedData.store(0);
}
