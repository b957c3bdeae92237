// Byte strings: the word-wise AND/OR/XOR, the comparison and the count against plain
// byte-by-byte models. The first byte splits the input into a and b.
#include "bytes/bytes.h"
#include "fuzz/fuzz_support.h"
#include "tests/reference/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const size_t cut = std::min<size_t>(data[0] % 16, rest.size());
    const std::string b = rest.substr(0, cut), a = rest.substr(cut);
    HostString ha = fuzz::Make(a, EncodingUnknown), hb = fuzz::Make(b, EncodingUnknown);

    HostString (*ops[])(HostString, HostString) = {StringANDQLX, StringORQLX, StringXORQLX};
    for (int op = 0; op < 3; ++op) {
        fuzz::Taken got = fuzz::Take(ops[op](ha, hb));
        if (a.empty() || b.empty()) {
            fuzz::Check(got.nil, "bitwise of an empty string");
            continue;
        }
        fuzz::Check(got.bytes == reference::Bitwise(static_cast<reference::Op>(op), a, b), "bitwise against the byte model");
    }
    fuzz::Check(StrCompBytesQLX(ha, hb) == reference::Compare(a, b), "comparison against the model");
    fuzz::Check(CountOccurancesQLX(ha, hb) == reference::Count(a, b), "count against the scan");
    fuzz::Take(ConcatBinaryStrings2QLX(ha, hb));

    devhost::Release(ha);
    devhost::Release(hb);
    fuzz::CheckNothingLeft(0);
    return 0;
}
