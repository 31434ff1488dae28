#include "Base/rtl/BufferFilter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

int AppendA(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    for (uint32_t i = 0; i < size; ++i) ArrayAdd(out, data[i]);
    ArrayAdd(out, uint8_t('a'));
    return 1;
}
int Upper(uint32_t size, const uint8_t* data, void* context, Array<uint8_t>* out) {
    ++*static_cast<int*>(context);
    for (uint32_t i = 0; i < size; ++i) ArrayAdd(out, uint8_t(data[i] >= 'a' && data[i] <= 'z' ? data[i] - 32 : data[i]));
    return 1;
}
int Fail(uint32_t, const uint8_t*, void*, Array<uint8_t>* out) {
    ArrayAdd(out, uint8_t('!'));  // partial output is ignored
    return 0;
}

std::string Text(const Array<uint8_t>& a) { return std::string(a.begin(), a.end()); }

}  // namespace

TEST(BufferFilterChain, AppliesStepsAndKeepsTheLastGoodResult) {
    const BufferFilterProc table[] = {AppendA, Upper, AppendA, Fail, AppendA, nullptr, AppendA};
    const std::string in = "xy";
    const auto* data = reinterpret_cast<const uint8_t*>(in.data());
    struct Case { uint32_t first, end, reached; const char* out; } cases[] = {
        {0, 0, 0, "xy"},       // nothing to apply: the input unchanged
        {0, 1, 1, "xya"},
        {0, 2, 2, "XYA"},      // the last step wrote into the temporary array
        {0, 3, 3, "XYAa"},
        {0, 7, 3, "XYAa"},     // stops at the failing step
        {4, 7, 5, "xya"},      // stops at the null entry
        {5, 7, 5, "xy"},       // a null entry first: input unchanged
    };
    for (const auto& c : cases) {
        Array<uint8_t> out;
        ArrayAdd(&out, uint8_t('?'));  // whatever the output held is replaced
        int calls = 0;
        EXPECT_EQ(BufferFilterChain(2, data, c.first, c.end, table, &calls, &out), c.reached);
        EXPECT_EQ(Text(out), c.out) << c.first << ".." << c.end;
    }
}
