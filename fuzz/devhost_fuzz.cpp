// The development host's conversion among UTF-8, UTF-16 and UTF-32: both run-copying
// forms (the vector ones among them) against the plain one, on raw bytes and on UTF-8
// built of characters of every length, at the offsets and with the room the input
// chooses, and REALConvertString (which writes into the new string directly, and leaves
// malformed text to iconv) against the host's ConvertBytes.
#include <cstring>
#include <vector>

#include "devhost/internal.h"
#include "fuzz/fuzz_support.h"

namespace {

typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);

const uint32_t kForms[] = {EncodingUTF8, EncodingUTF16, EncodingUTF32};

void Forms(uint32_t from, uint32_t to, uint8_t where, const std::string &text) {
    const auto plain = devhost::internal::ConvertUnicodePlain(text, from, to);
    const size_t room = devhost::internal::UnicodeRoom(text.size(), from, to);
    std::vector<unsigned char> in(text.size() + 16), out(room + 16);
    const size_t inOffset = where & 15, outOffset = where >> 4;
    if (!text.empty()) std::memcpy(in.data() + inOffset, text.data(), text.size());
    const std::string_view source(reinterpret_cast<const char *>(in.data() + inOffset), text.size());
    for (auto kernel : {devhost::internal::Kernel::Best, devhost::internal::Kernel::Word}) {
        size_t written = 0;
        auto result = devhost::internal::ConvertUnicodeInto(source, from, to, out.data() + outOffset, room, &written,
                                                             kernel);
        if (!plain) {
            fuzz::Check(result == devhost::internal::UnicodeResult::Malformed, "malformed text refused");
            continue;
        }
        fuzz::Check(result == devhost::internal::UnicodeResult::Done, "well-formed text converted");
        fuzz::Check(std::string(reinterpret_cast<const char *>(out.data() + outOffset), written) == *plain,
                    "run-copying conversion against the plain one");
        if (written == 0) continue;
        result = devhost::internal::ConvertUnicodeInto(source, from, to, out.data() + outOffset, written - 1,
                                                       &written, kernel);
        fuzz::Check(result == devhost::internal::UnicodeResult::TooLong, "a byte short is too long");
    }

    static auto convert = reinterpret_cast<ConvertFunction>(devhost::Resolve("REALConvertString"));
    HostString s = fuzz::Make(text, from);
    fuzz::Taken converted = fuzz::Take(convert(s, to));
    devhost::Release(s);
    const auto expected = devhost::ConvertBytes(text, from, to);
    fuzz::Check(!converted.nil && expected && converted.bytes == *expected && converted.encoding == to,
                "the host's conversion against ConvertBytes");
    fuzz::Check(!plain || converted.bytes == *plain, "well-formed text converted directly");
}

// UTF-8 of characters of every length, three input bytes to each, the code point's
// length from the first; now and then a raw byte instead, which may break the text
// there. Random bytes are hardly ever well-formed UTF-8 for long, so without this the
// conversion's vector form would be left at its first window.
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
    const uint32_t from = kForms[pair % 3];
    const uint32_t to = kForms[(pair % 3 + 1 + pair / 3 % 2) % 3];  // never the same form
    const bool characters = from == EncodingUTF8 && pair / 6 % 2 != 0;
    Forms(from, to, where, characters ? Characters(in.Rest()) : in.Rest());
    fuzz::CheckNothingLeft(0);
    return 0;
}
