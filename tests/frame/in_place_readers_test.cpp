// The functions that read host storage in place must stop at the last byte of each
// string: every string here ends right before an unreadable page, at every small length,
// with the byte that decides the answer last. Each call must also give what the same call
// gives on the host's own strings (whose storage ends in a spare zero byte, so an
// over-read there would go unseen).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/bytes.h"
#include "charsets/charsets.h"
#include "devhost/devhost.h"
#include "hex/hex.h"
#include "html/html.h"
#include "tests/frame/guard_page_fixture.h"
#include "tests/harness.h"
#include "transfer/transfer.h"

namespace {

constexpr int kMaxStrings = 6;

std::string Show(HostString result) {
    if (result == nullptr) return "(nil)";
    std::string bytes = devhost::Bytes(result);
    devhost::Release(result);
    return bytes;
}

std::string TextOf(HostString s) {
    return std::string(reinterpret_cast<const char *>(HostStringData(s)), static_cast<size_t>(HostStringLength(s)));
}

struct Reader {
    const char *name;
    int strings;
    std::string (*call)(const HostString *s);
};

// clang-format off
const Reader kReaders[] = {
    {"StrCompBytesQLX", 2, [](const HostString *s) { return std::to_string(StrCompBytesQLX(s[0], s[1])); }},
    {"StrCompCharactersQLX", 2, [](const HostString *s) { return std::to_string(StrCompCharactersQLX(s[0], s[1])); }},
    {"CountOccurancesQLX", 2, [](const HostString *s) { return std::to_string(CountOccurancesQLX(s[0], s[1])); }},
    {"DetectUnicodeMarkersQLX", 1, [](const HostString *s) { return std::to_string(DetectUnicodeMarkersQLX(s[0])); }},
    {"StringIsHTMLreadyQLX", 1, [](const HostString *s) { return std::to_string(StringIsHTMLreadyQLX(s[0])); }},
    {"IsASCIIStringQLX", 1, [](const HostString *s) { return std::to_string(IsASCIIString1QLX(s[0])); }},
    {"IsASCIIStringQLX mode 1", 1, [](const HostString *s) { return std::to_string(IsASCIIString2QLX(s[0], 1)); }},
    {"IsASCIIStringQLX mode 2", 1, [](const HostString *s) { return std::to_string(IsASCIIString2QLX(s[0], 2)); }},
    {"ReplaceNonPrintableCharactersQLX", 1, [](const HostString *s) { return Show(ReplaceNonPrintableCharactersQLX(s[0], 42)); }},
    {"ClearStringContentQLX", 1, [](const HostString *s) { ClearStringContentQLX(s[0]); return TextOf(s[0]); }},
    {"StringANDQLX", 2, [](const HostString *s) { return Show(StringANDQLX(s[0], s[1])); }},
    {"StringORQLX", 2, [](const HostString *s) { return Show(StringORQLX(s[0], s[1])); }},
    {"StringXORQLX", 2, [](const HostString *s) { return Show(StringXORQLX(s[0], s[1])); }},
    {"EncodingToHexQLX", 1, [](const HostString *s) { return Show(EncodingToHexQLX(s[0])); }},
    {"DecodingFromHexQLX", 1, [](const HostString *s) { return Show(DecodingFromHexQLX(s[0])); }},
    {"HexstringQLX", 1, [](const HostString *s) { return Show(HexstringQLX(s[0], 2, 16, nullptr, nullptr, nullptr, nullptr)); }},
    {"EncodingToURLQLX", 1, [](const HostString *s) { return Show(EncodingToURL2QLX(s[0], 1)); }},
    {"DecodingFromURLQLX", 1, [](const HostString *s) { return Show(DecodingFromURL2QLX(s[0], 1)); }},
    {"EncodingToQuotedPrintableQLX", 1, [](const HostString *s) { return Show(EncodingToQuotedPrintable2QLX(s[0], 72)); }},
    {"DecodingFromQuotedPrintableQLX", 1, [](const HostString *s) { return Show(DecodingFromQuotedPrintableQLX(s[0])); }},
    {"ConcatBinaryStringsQLX 2", 2, [](const HostString *s) { return Show(ConcatBinaryStrings2QLX(s[0], s[1])); }},
    {"ConcatBinaryStringsQLX 3", 3, [](const HostString *s) { return Show(ConcatBinaryStrings3QLX(s[0], s[1], s[2])); }},
    {"ConcatBinaryStringsQLX 4", 4, [](const HostString *s) { return Show(ConcatBinaryStrings4QLX(s[0], s[1], s[2], s[3])); }},
    {"ConcatBinaryStringsQLX 5", 5, [](const HostString *s) { return Show(ConcatBinaryStrings5QLX(s[0], s[1], s[2], s[3], s[4])); }},
    {"ConcatBinaryStringsQLX 6", 6, [](const HostString *s) { return Show(ConcatBinaryStrings6QLX(s[0], s[1], s[2], s[3], s[4], s[5])); }},
};
// clang-format on

// The last byte of a text decides most answers: plain, high, a mark-up character, a
// control byte, DEL, a zero, and the bytes that begin an escape or a line break.
const char kLastBytes[] = {'a', '\x80', '<', '\x01', '\x7F', '\0', '\xFF', '%', '=', '\r', ' '};

class InPlaceReaders : public GuardPageTest {
protected:
    // Calls r with the texts at page ends and as host strings; both must agree.
    void Check(const Reader &r, const std::vector<std::string> &texts) {
        HostString guarded[kMaxStrings] = {};
        HostString plain[kMaxStrings] = {};
        for (int k = 0; k < r.strings; ++k) {
            guarded[k] = AtPageEnd(k, texts[static_cast<size_t>(k)]);
            records_[k].encoding = EncodingUTF8;
            plain[k] = devhost::NewString(texts[static_cast<size_t>(k)], EncodingUTF8);
        }
        const std::string expected = r.call(plain);
        for (int k = 0; k < r.strings; ++k) devhost::Release(plain[k]);
        std::string lengths;
        for (int k = 0; k < r.strings; ++k) lengths += " " + std::to_string(texts[static_cast<size_t>(k)].size());
        EXPECT_EQ(r.call(guarded), expected) << r.name << ", lengths" << lengths << ", last text "
                                             << rbtest::Hex(texts[static_cast<size_t>(r.strings - 1)]);
    }
};

// "abcabc..." of length n, so that patterns and prefixes recur.
std::string Cycle(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 3));
    return s;
}

}  // namespace

TEST_F(InPlaceReaders, OneStringStopsAtItsEnd) {
    for (const Reader &r : kReaders) {
        if (r.strings != 1) continue;
        for (size_t n = 0; n <= 70; ++n) {
            for (char last : kLastBytes) {
                std::string text = Cycle(n);
                if (n > 0) text.back() = last;
                Check(r, {text});
            }
        }
        // Every prefix of every byte-order mark, each ending at the page.
        const std::string marks[] = {std::string("\xEF\xBB\xBF", 3), std::string("\xFE\xFF", 2), std::string("\xFF\xFE", 2),
                                     std::string("\x00\x00\xFE\xFF", 4), std::string("\xFF\xFE\x00\x00", 4)};
        for (const std::string &mark : marks) {
            for (size_t n = 1; n <= mark.size(); ++n) Check(r, {mark.substr(0, n)});
        }
    }
}

TEST_F(InPlaceReaders, TwoStringsStopAtTheirEnds) {
    for (const Reader &r : kReaders) {
        if (r.strings != 2) continue;
        for (size_t n = 0; n <= 40; ++n) {
            const std::string a = Cycle(n);
            // b equal, one byte longer (a zero or not), shorter, differing last, and the
            // short patterns a count looks for.
            std::vector<std::string> others = {a, a + '\0', a + 'x', Cycle(n + 1)};
            if (n > 0) {
                others.push_back(a.substr(0, n - 1));
                std::string last = a;
                last.back() = '\x80';
                others.push_back(last);
            }
            for (size_t m = 1; m <= 4; ++m) others.push_back(Cycle(m));
            for (const std::string &b : others) {
                Check(r, {a, b});
                Check(r, {b, a});
            }
        }
    }
}

TEST_F(InPlaceReaders, ConcatenationStopsAtEveryPartsEnd) {
    for (const Reader &r : kReaders) {
        if (std::string(r.name).rfind("ConcatBinaryStringsQLX", 0) != 0) continue;
        for (size_t n = 0; n <= 20; ++n) {
            std::vector<std::string> parts;
            for (int k = 0; k < r.strings; ++k) parts.push_back(Cycle((n + static_cast<size_t>(k) * 3) % 21));
            Check(r, parts);
        }
    }
}
