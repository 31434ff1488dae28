// Fuzz target of the input-method text store: the input is a program of the
// calls a text service makes inside its locks (reads, selections, inserts,
// replacements, formatted text, attributes, composition updates with ranges
// of its choosing) and of the program's own text and selection changes.
// After every step the document must be terminated, the selection must lie
// inside it with start <= end, and the composition inside its own array.
// Texts are exact heap copies, so the sanitizer sees any read past them.
// Seeds in corpus/ are small programs made by hand.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeTextStore.h"

namespace {

// One cursor over the input, shared by pointer between the rounds outside a lock and the steps
// inside it, so each byte is used once. A read past the end gives 0 instead of failing, so a
// program cut short still finishes its step; the loops stop by testing n themselves.
struct Reader {
    const uint8_t* p;
    size_t         n;
    uint32_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    // The byte is taken as signed, so 0x05 gives 15 and 0xFB gives -15: one byte reaches before
    // the text as well as past its end.
    int32_t Pos() { return int32_t(int8_t(Byte())) * 3; }  // -384..381, around short texts
    // The count is clamped, not refused: 512 with a max of 300 gives 300 units, and the bytes left
    // over feed the next reads. No terminator is added, so a callee has to go by the length it is
    // passed.
    std::vector<char16_t> Text(uint32_t max) {
        uint32_t count = Byte() | Byte() << 8;
        if (count > max) count = max;
        std::vector<char16_t> s(count);
        for (auto& c : s) c = char16_t(Byte() | Byte() << 8);
        return s;
    }
};

// Lives on the stack or inside a View, so the reference calls count nothing and Release never
// deletes.
struct Range final : ITfRangeACP {
    ImeHresult QueryInterface(const ImeGuid&, void** out) override {
        *out = this;
        return IME_S_OK;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Reports a start and a length, not an end, and passes both on unchecked, negative values
    // included.
    ImeHresult GetExtent(int32_t* s, int32_t* n) override {
        *s = start;
        *n = length;
        return IME_S_OK;
    }
    int32_t start = 0, length = 0;
};

struct View final : ITfCompositionView {
    ImeHresult QueryInterface(const ImeGuid&, void**) override { return IME_E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    ImeHresult GetOwnerClsid(ImeGuid*) override { return IME_E_NOTIMPL; }
    ImeHresult GetRange(ImeUnknown** out) override {
        *out = &range;
        return IME_S_OK;
    }
    // GetRange hands out this member's address, so the pointer is good only as long as the View
    // itself.
    Range range;
};

// Runs the steps of the program inside the lock it is granted.
struct Sink final : ITextStoreACPSink {
    ImeHresult QueryInterface(const ImeGuid&, void** out) override {
        *out = this;
        return IME_S_OK;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    ImeHresult OnTextChange(uint32_t, const TsTextChange*) override { return IME_S_OK; }
    ImeHresult OnSelectionChange() override { return IME_S_OK; }
    ImeHresult OnLayoutChange(uint32_t, uint32_t) override { return IME_S_OK; }
    ImeHresult OnStatusChange(uint32_t) override { return IME_S_OK; }
    ImeHresult OnAttrsChange(int32_t, int32_t, uint32_t, const ImeGuid*) override { return IME_S_OK; }
    ImeHresult OnLockGranted(uint32_t) override;
    ImeHresult OnStartEditTransaction() override { return IME_S_OK; }
    ImeHresult OnEndEditTransaction() override { return IME_S_OK; }
    // These are set before the sink is advised, since OnLockGranted uses r and store without a
    // null test.
    Reader*         r = nullptr;
    CoTextStoreACP* store = nullptr;
    uint32_t        depth = 0;
};

// Position n, just after the last unit, is allowed; in an empty document all three positions must
// therefore be 0.
void Check(const CoTextStoreACP* s) {
    if (s->text.empty() || s->text.back() != 0) abort();
    const uint32_t n = s->Length();
    if (s->selectionStart > s->selectionEnd || s->selectionEnd > n || s->activeEnd > n) abort();
    if (s->compositionText[255] != 0) abort();
}

// The kind of lock granted is ignored, so writing steps also run under a read lock. Results of the
// store's calls are mostly dropped: a refusal is fine as long as Check still holds.
ImeHresult Sink::OnLockGranted(uint32_t) {
    ++depth;
    // Without the test of n, an exhausted input would go on running step 0 on zeros. Each nested
    // grant has its own count of 16.
    for (uint32_t step = 0; r->n && step < 16; ++step) {
        switch (r->Byte() % 9) {
            case 0: {
                char16_t buffer[64];
                uint32_t count = 0;
                TsRunInfo run;
                uint32_t runs = 0;
                int32_t next = 0;
                // The size asked for is 0 to 64, so the largest request exactly fills the buffer.
                store->GetText(r->Pos(), r->Pos(), buffer, r->Byte() % 65, &count, &run, 1, &runs, &next);
                break;
            }
            case 1: {
                // The two positions may come reversed or negative; whatever the store makes of
                // them, Check still wants start <= end.
                const TsSelectionAcp sel{r->Pos(), r->Pos(), r->Byte() % 3, int32_t(r->Byte() & 1)};
                store->SetSelection(1, &sel);
                break;
            }
            case 2: {
                auto t = r->Text(300);
                int32_t s = 0, e = 0;
                TsTextChange c;
                store->InsertTextAtSelection(r->Byte() % 4, t.data(), uint32_t(t.size()), &s, &e, &c);
                break;
            }
            case 3: {
                auto t = r->Text(300);
                TsTextChange c;
                store->SetText(0, r->Pos(), r->Pos(), t.data(), uint32_t(t.size()), &c);
                break;
            }
            case 4: {
                IImeDataObject* data = nullptr;
                if (store->GetFormattedText(r->Pos(), r->Pos(), &data) == IME_S_OK && data) {
                    ImeFormatEtc f{IME_CF_UNICODETEXT, nullptr, IME_DVASPECT_CONTENT, -1, IME_TYMED_HGLOBAL};
                    ImeStgMedium m{};
                    // A medium that was delivered belongs to the caller, so its memory is freed
                    // here, apart from the data object's own release.
                    if (data->GetData(&f, &m) == IME_S_OK) ImeGlobalFree(m.global);
                    data->Release();
                }
                break;
            }
            case 5: {
                View view;
                view.range.start = r->Pos();
                view.range.length = r->Pos();
                Range next;
                next.start = r->Pos();
                next.length = r->Pos();
                int32_t ok;
                // Update and end can come without a start. The four positions are read before this
                // choice, so each kind of call takes the same number of bytes.
                switch (r->Byte() % 3) {
                    case 0: store->OnStartComposition(&view, &ok); break;
                    case 1: store->OnUpdateComposition(&view, &next); break;
                    default: store->OnEndComposition(&view); break;
                }
                break;
            }
            case 6: {
                // A lock granted at once re-enters OnLockGranted. Depth is 1 in the outermost
                // grant, so nesting stops at three levels; otherwise a long input could nest once
                // for every two bytes.
                if (depth < 3) {
                    ImeHresult result;
                    store->RequestLock(r->Byte() & 7, &result);
                }
                break;
            }
            case 7: {
                // Set directly so that Snapshot runs with the flag both on and off; the block it
                // returns is the caller's to free.
                store->attributesValid = r->Byte() & 1;
                MemFree(store->Snapshot());
                break;
            }
            default: {
                TsSelectionAcp sel;
                uint32_t fetched;
                // The index runs from -1 to 2; the cast comes before the subtraction so that 0
                // becomes a signed -1.
                store->GetSelection(int32_t(r->Byte() % 4) - 1, 1, &sel, &fetched);
                int32_t end;
                store->GetEndACP(&end);
                break;
            }
        }
        // Runs inside the lock too, so a nested grant is checked before the outer step that asked
        // for it has ended.
        Check(store);
    }
    --depth;
    return IME_S_OK;
}

}  // namespace

// Each round may change the document as the program would, outside any lock, then requests a lock
// in which the sink plays the text service.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    // Selection reports stay unposted: nothing here takes them off the input layer.
    CoTextStoreACP* store = new CoTextStoreACP(0, 0, {[](void*) { return false; }, nullptr, nullptr});
    Sink sink;
    sink.r = &r;
    sink.store = store;
    store->AdviseSink(IID_ITextStoreACPSink, &sink, 0);
    for (uint32_t round = 0; r.n && round < 32; ++round) {
        if (r.Byte() & 1) {
            auto t = r.Text(400);
            store->SetDocumentText(t.data(), uint32_t(t.size()));
            // Arguments of 0 to 255 can lie far past the text, say 200 in a text of 10 units, and
            // have to be brought inside it before the next Check.
            store->SetDocumentSelection(r.Byte(), r.Byte(), r.Byte());
        }
        ImeHresult result;
        store->RequestLock(TS_LF_READWRITE, &result);
        Check(store);
    }
    // The sink and the reader are on this stack, so the store lets go of the sink before its own
    // reference is released.
    store->UnadviseSink(&sink);
    store->Release();
    return 0;
}
