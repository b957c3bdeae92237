// Byte strings: the word-wise AND/OR/XOR, the comparison and the count against plain
// byte-by-byte models. The first byte splits the input into a and b.
#include "bytes/bytes.h"
#include "fuzz/fuzz_support.h"

namespace {

int32_t ModelCompare(const std::string &a, const std::string &b) {
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int32_t ModelCount(const std::string &s, const std::string &f) {
    int32_t count = 0;
    if (f.empty() || s.size() < f.size()) return 0;
    for (size_t p = 0; p + f.size() <= s.size();) {
        if (s.compare(p, f.size(), f) == 0) {
            ++count;
            p += f.size();
        } else {
            ++p;
        }
    }
    return count;
}

}  // namespace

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
        std::string expected = a;
        for (size_t i = 0; i < a.size(); ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i % b.size()]);
            expected[i] = static_cast<char>(op == 0 ? x & y : op == 1 ? x | y : x ^ y);
        }
        fuzz::Check(got.bytes == expected, "bitwise against the byte model");
    }
    fuzz::Check(StrCompBytesQLX(ha, hb) == ModelCompare(a, b), "comparison against the model");
    fuzz::Check(CountOccurancesQLX(ha, hb) == ModelCount(a, b), "count against the scan");
    fuzz::Take(ConcatBinaryStrings2QLX(ha, hb));

    devhost::Release(ha);
    devhost::Release(hb);
    fuzz::CheckNothingLeft(0);
    return 0;
}
