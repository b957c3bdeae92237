// Byte strings: every function of the family against the plain models, with a second
// operand (the pattern of the count, the key of the bitwise functions) from empty up to
// past the first operand's length, often a piece of the first so that matches are dense.
// Every kernel form this processor runs is held to the plain one on the same operands.
#include <cstdlib>

#include "bytes/ascii_scan.h"
#include "bytes/bitwise_kernels.h"
#include "bytes/bytes.h"
#include "bytes/count_scan.h"
#include "fuzz/fuzz_support.h"
#include "tests/reference/bytes.h"

namespace {

// Characters and Ascii pick a tag from here with % 6, so that divisor has to change with the
// number of entries.
constexpr uint32_t kTags[] = {EncodingUTF8, EncodingUTF16, EncodingMacRoman, EncodingUnknown, EncodingWindowsLatin1,
                              EncodingASCII};

// The comparison of differently tagged strings: their UTF-8 forms, as the host converts
// them, compared byte by byte.
int32_t CharacterModel(const std::string &a, uint32_t ta, const std::string &b, uint32_t tb) {
    // Strings with one tag are compared on their raw bytes, with no conversion, even where those
    // bytes are not valid text in that encoding.
    if (ta == tb) return reference::Compare(a, b);
    // A conversion that yields nothing stands as an empty text, so the model still has an answer
    // for it.
    return reference::Compare(devhost::ConvertBytes(a, ta, EncodingUTF8).value_or(""),
                              devhost::ConvertBytes(b, tb, EncodingUTF8).value_or(""));
}

void Bitwise(const std::string &a, const std::string &b, bool nilA, bool nilB) {
    HostString ha = fuzz::MakeOrNil(nilA, a, EncodingUnknown), hb = fuzz::MakeOrNil(nilB, b, EncodingUnknown);
    // The loop below casts its index to reference::Op, so the order here has to follow that
    // enumeration; Kernels also relies on XOR being number 2.
    HostString (*ops[])(HostString, HostString) = {StringANDQLX, StringORQLX, StringXORQLX};
    for (int op = 0; op < 3; ++op) {
        fuzz::Taken got = fuzz::Take(ops[op](ha, hb));
        // A nil operand forces an empty expectation even when its std::string still holds bytes.
        const std::string expected =
            nilA || nilB ? std::string() : reference::Bitwise(static_cast<reference::Op>(op), a, b);
        fuzz::Check(got.nil == expected.empty(), "bitwise: nil exactly when a or b is nil or empty");
        fuzz::Check(got.bytes == expected, "bitwise against the byte model");
        fuzz::Check(got.nil || got.encoding == EncodingUnknown, "bitwise result tagged binary");
    }
    // The comparison and the count read a nil string as an empty text, so the models are given
    // empty strings in its place.
    const std::string ea = nilA ? "" : a, eb = nilB ? "" : b;
    fuzz::Check(StrCompBytesQLX(ha, hb) == reference::Compare(ea, eb), "byte comparison against the model");
    fuzz::Check(StrCompBytesQLX(hb, ha) == reference::Compare(eb, ea), "byte comparison, operands swapped");
    fuzz::Check(CountOccurancesQLX(ha, hb) == reference::Count(ea, eb), "count against the scan");
    fuzz::Check(CountOccurancesQLX(hb, ha) == reference::Count(eb, ea), "count, operands swapped");
    fuzz::Release(ha);
    fuzz::Release(hb);
}

void Characters(const std::string &a, const std::string &b, uint8_t tags) {
    // Each half of the byte picks one tag: 0x1A gives 10 % 6 = 4, Windows Latin-1, for a and 1,
    // UTF-16, for b.
    const uint32_t ta = kTags[(tags & 15) % 6], tb = kTags[(tags >> 4) % 6];
    HostString ha = fuzz::Make(a, ta), hb = fuzz::Make(b, tb);
    fuzz::Check(StrCompCharactersQLX(ha, hb) == CharacterModel(a, ta, b, tb), "character comparison against the model");
    devhost::Release(ha);
    devhost::Release(hb);
}

void Concat(const std::string &text, uint8_t shape) {
    // Two to six parts, each cut at a point the input chooses, some of them nil.
    const int k = 2 + shape % 5;
    std::vector<std::string> parts;
    std::vector<HostString> hosts;
    size_t at = 0;
    for (int i = 0; i < k; ++i) {
        const size_t left = text.size() - at;
        // A part takes 0 to 7 eighths of what is left, by three bits of shape, and the last takes
        // the remainder, so no byte of text is lost. With 16 bytes and shape 11 there are three
        // parts: 16 * 3 / 8 = 6, then 10 * 5 / 8 = 6, then 4.
        const size_t n = i == k - 1 ? left : (left * ((shape >> (i % 3)) & 7)) / 8;
        parts.push_back(text.substr(at, n));
        at += n;
        const bool nil = shape >> (i + 2) & 1;
        // A nil part has already used up its bytes of text; emptying it keeps the model in step
        // with what the function sees. With shape 11 the second part is nil, so 10 of the 16 bytes
        // are expected.
        if (nil) parts.back().clear();
        hosts.push_back(fuzz::MakeOrNil(nil, parts.back(), EncodingUnknown));
    }
    HostString h[6];
    // Only the first k entries of hosts exist; the rest of h is set to nil rather than read past
    // the vector's end.
    for (int i = 0; i < 6; ++i) h[i] = i < k ? hosts[i] : nullptr;
    HostString got = nullptr;
    switch (k) {
        case 2: got = ConcatBinaryStrings2QLX(h[0], h[1]); break;
        case 3: got = ConcatBinaryStrings3QLX(h[0], h[1], h[2]); break;
        case 4: got = ConcatBinaryStrings4QLX(h[0], h[1], h[2], h[3]); break;
        case 5: got = ConcatBinaryStrings5QLX(h[0], h[1], h[2], h[3], h[4]); break;
        default: got = ConcatBinaryStrings6QLX(h[0], h[1], h[2], h[3], h[4], h[5]); break;
    }
    fuzz::Taken t = fuzz::Take(got);
    const std::string expected = reference::Concat(parts);
    fuzz::Check(t.nil == expected.empty() && t.bytes == expected, "concatenation of the parts in order");
    fuzz::Check(t.nil || t.encoding == EncodingUnknown, "concatenation tagged binary");
    for (HostString s : hosts) fuzz::Release(s);
}

void Ascii(const std::string &s, int32_t number, uint8_t flags) {
    HostString h = fuzz::Make(s, kTags[flags % 6]);
    fuzz::Check(IsASCIIString1QLX(h) == reference::IsAscii(s, 0), "ASCII test against the model");
    // The remainder keeps the sign of number, so the small modes run from -5 to 3 and fall on both
    // sides of 0 to 2: 7 gives 1, -7 gives -3. The top flag bit passes number through whole.
    const int32_t mode = flags & 0x80 ? number : number % 5 - 1;
    fuzz::Check(IsASCIIString2QLX(h, mode) == reference::IsAscii(s, mode), "ASCII test in a mode against the model");
    for (int32_t value : {number, int32_t{46}}) {
        fuzz::Taken got = fuzz::Take(ReplaceNonPrintableCharactersQLX(h, value));
        const std::string expected = reference::ReplaceNonPrintable(s, value);
        fuzz::Check(got.nil == s.empty() && got.bytes == expected, "replacement against the model");
        fuzz::Check(got.nil || got.encoding == EncodingASCII, "replacement tagged ASCII");
    }
    // Cleared in place: the same length and tag, every byte zero.
    ClearStringContentQLX(h);
    // The text of h is gone from here on, so the checks that compare it with s have to come before
    // the clearing.
    fuzz::Check(devhost::Bytes(h) == std::string(s.size(), '\0'), "cleared to zeros, length kept");
    fuzz::Check(HostStringEncoding(h) == kTags[flags % 6], "cleared string keeps its tag");
    devhost::Release(h);
    ClearStringContentQLX(nullptr);
}

// Each byte is the next value drawn from the C library's generator, from a seed set here.
void Random(int32_t number, uint8_t flags) {
    // The remainder lies between -4096 and 4096, so negative and zero lengths, which must give
    // nil, come up too.
    const int32_t length = flags & 0x40 ? number : number % 4097;
    if (length > 1 << 16) return;  // a long run says nothing more
    const uint8_t ascii = flags & 1 ? static_cast<uint8_t>(flags | 1) : 0;
    const unsigned seed = static_cast<unsigned>(number) ^ flags;
    srand(seed);
    fuzz::Taken got = fuzz::Take(RandomBytesStringQLX(length, ascii));
    // Seeding again restarts the generator, so the model draws the same values; an extra call to
    // rand on either side would shift every later byte.
    srand(seed);
    std::string expected;
    for (int32_t i = 0; i < length; ++i) {
        // One draw makes one byte: 32 to 127 in the ASCII kind, 127 included, and 0 to 255
        // otherwise.
        expected += static_cast<char>(ascii ? rand() % 96 + 32 : rand() % 256);
    }
    fuzz::Check(got.nil == (length <= 0) && got.bytes == expected, "random bytes are the generator's next values");
    fuzz::Check(got.nil || got.encoding == (ascii ? EncodingASCII : EncodingUnknown), "random bytes tagged by kind");
}

void Kernels(const std::string &a, const std::string &b, unsigned char replacement) {
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    const size_t n = a.size();
    std::string out(n, '\0'), want(n, '\0');
    auto *po = reinterpret_cast<unsigned char *>(&out[0]);
    // The plain loop's answer is worked out once and serves as the measure for each instruction
    // set below.
    kAsciiPlain.replace(reinterpret_cast<unsigned char *>(&want[0]), pa, n, replacement);
    const std::string combined = b.empty() ? std::string() : reference::Bitwise(reference::Op::Xor, a, b);
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        // Running a form the processor lacks would stop the fuzzer on an illegal instruction.
        if (!IsaSupported(isa)) continue;
        const AsciiKernels &ascii = AsciiKernelsFor(isa);
        for (int mode = 0; mode < 3; ++mode) {
            fuzz::Check(ascii.inRange[mode](pa, n) == kAsciiPlain.inRange[mode](pa, n), "range kernel against the plain loop");
        }
        ascii.replace(po, pa, n, replacement);
        fuzz::Check(out == want, "filter kernel against the plain loop");
        // An empty b is no key to repeat and no pattern to count, so both remaining checks are
        // left out.
        if (b.empty()) continue;
        // This overwrites out, which is why the filter's result is compared first. The 2 has to
        // mean the same operation as the reference::Op::Xor behind combined.
        CombineRepeated(BitwiseKernelsFor(isa), 2, po, pa, n, pb, b.size());
        fuzz::Check(out == combined, "bitwise kernel against the model");
        fuzz::Check(CountOccurrences(CountKernelsFor(isa), pa, n, pb, b.size()) == static_cast<size_t>(reference::Count(a, b)),
                    "count kernel against the scan");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    fuzz::Input in(data, size);
    const uint8_t flags = in.Byte(), shape = in.Byte();
    const int32_t number = in.Int32();
    const size_t cutWord = static_cast<size_t>(in.Byte()) << 8 | in.Byte();
    const std::string rest = in.Rest();
    // b first, so that it may be as long as the whole input; or a piece of a.
    const size_t cut = cutWord % (rest.size() + 1);
    std::string b = rest.substr(0, cut);
    const std::string a = rest.substr(cut);
    // The piece starts inside a and holds at least one byte without passing its end: with 7 bytes
    // in a, cut 3 and shape 6 it starts at 3 and takes 1 + 6 % 4 = 3. An empty a would make the
    // remainder divide by zero.
    if (flags & 0x20 && !a.empty()) b = a.substr(cut % a.size(), 1 + shape % (a.size() - cut % a.size()));

    Bitwise(a, b, flags & 2, flags & 4);
    Characters(a, b, shape);
    // Concat cuts up the whole of rest for itself, independent of the split into a and b.
    Concat(rest, shape ^ flags);
    Ascii(a, number, flags);
    Random(number, flags);
    Kernels(a, b, static_cast<unsigned char>(number));

    fuzz::CheckNothingLeft(0);
    return 0;
}
