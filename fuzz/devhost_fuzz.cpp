// The development host's conversion between any two of its encodings, on raw bytes and
// on UTF-8 built of characters of every length, at the offset the input chooses:
// REALConvertString (which writes into the new string directly) against ConvertBytes,
// the room (exactly the result converts, a byte short is too long), what a Unicode form
// is given is well formed, well-formed text comes back whole, and, where the target is
// built with ICU, ICU's converters give the same bytes.
#include <cstring>
#include <vector>

#include "devhost/internal.h"
#include "fuzz/fuzz_support.h"
#if defined(RBSTRINGS_ICU_ORACLE)
#include "tests/devhost/icu_convert.h"
#endif

namespace {

typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);

const uint32_t kCodes[] = {EncodingUTF8,  EncodingUTF16,    EncodingUTF32,
                           EncodingASCII, EncodingMacRoman, EncodingWindowsLatin1};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

bool IsUnicodeForm(uint32_t code) { return code == EncodingUTF8 || code == EncodingUTF16 || code == EncodingUTF32; }

// Through another Unicode form and back, well-formed text does not change.
bool WellFormed(const std::string &text, uint32_t form) {
    const uint32_t other = form == EncodingUTF32 ? EncodingUTF8 : EncodingUTF32;
    const auto there = devhost::ConvertBytes(text, form, other);
    return there && devhost::ConvertBytes(*there, other, form) == text;
}

void Convert(uint32_t from, uint32_t to, uint8_t where, const std::string &text) {
    const auto expected = devhost::ConvertBytes(text, from, to);
    fuzz::Check(expected.has_value(), "every text converts");

    std::vector<unsigned char> in(text.size() + 16), out(expected->size() + 1);
    const size_t inOffset = where & 15;
    if (!text.empty()) std::memcpy(in.data() + inOffset, text.data(), text.size());
    const std::string_view source(reinterpret_cast<const char *>(in.data() + inOffset), text.size());
    fuzz::Check(devhost::internal::ConversionRoom(text.size(), from, to) >= expected->size(), "the room holds the result");
    size_t written = 0;
    auto result = devhost::internal::ConvertInto(source, from, to, out.data(), expected->size(), &written);
    fuzz::Check(result == devhost::internal::ConvertResult::Done &&
                    std::string(reinterpret_cast<const char *>(out.data()), written) == *expected,
                "converted into exactly its room");
    if (!expected->empty()) {
        result = devhost::internal::ConvertInto(source, from, to, out.data(), expected->size() - 1, &written);
        fuzz::Check(result == devhost::internal::ConvertResult::TooLong, "a byte short is too long");
    }

    static auto convert = reinterpret_cast<ConvertFunction>(devhost::Resolve("REALConvertString"));
    HostString s = fuzz::Make(text, from);
    fuzz::Taken converted = fuzz::Take(convert(s, to));
    devhost::Release(s);
    fuzz::Check(!converted.nil && converted.bytes == *expected && converted.encoding == to,
                "the host's conversion against ConvertBytes");

    if (IsUnicodeForm(to)) {
        fuzz::Check(WellFormed(*expected, to), "a Unicode result is well formed");
        if (IsUnicodeForm(from) && WellFormed(text, from)) {
            fuzz::Check(devhost::ConvertBytes(*expected, to, from) == text, "well-formed text round trips");
        }
    }
#if defined(RBSTRINGS_ICU_ORACLE)
    fuzz::Check(icu_oracle::Convert(text, from, to) == *expected, "the host's conversion against ICU's");
#endif
}

// UTF-8 of characters of every length, three input bytes to each, the code point's
// length from the first; now and then a raw byte instead, which may break the text
// there. Random bytes are hardly ever well-formed UTF-8 for long.
std::string Characters(const std::string &bytes) {
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000}, span[] = {0x80, 0x780, 0xF800, 0x100000};
    std::string text;
    for (size_t k = 0; k + 3 <= bytes.size(); k += 3) {
        const auto at = [&](size_t j) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k + j])); };
        if (at(0) >= 0xFC) {
            text += bytes[k + 1];
            continue;
        }
        const uint32_t length = at(0) & 3;
        uint32_t c = least[length] + (at(0) >> 2 << 16 | at(1) << 8 | at(2)) % span[length];
        if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
        const int count = static_cast<int>(length) + 1;
        const unsigned char lead[] = {0x00, 0xC0, 0xE0, 0xF0};
        text += static_cast<char>(lead[length] | c >> (6 * (count - 1)));
        for (int j = count - 2; j >= 0; --j) text += static_cast<char>(0x80 | (c >> (6 * j) & 0x3F));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t pair = in.Byte();
    const uint8_t where = in.Byte();
    const size_t fromIndex = pair % kCodeCount;
    const uint32_t from = kCodes[fromIndex];
    const uint32_t to = kCodes[(fromIndex + 1 + pair / kCodeCount % (kCodeCount - 1)) % kCodeCount];  // never from
    const bool characters = (pair & 0x80) != 0;
    Convert(from, to, where, characters ? Characters(in.Rest()) : in.Rest());
    fuzz::CheckNothingLeft(0);
    return 0;
}
