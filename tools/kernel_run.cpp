// Runs one family's kernel of one instruction set a given number of times over one input,
// for counting the instructions it executes under an emulator that gives no timing:
// the difference between a run of R repetitions and one of none, over R times the size,
// is the kernel's instructions per byte. The input depends on the family and the size
// alone, so both runs do the same work before the repetitions.
//
//   kernel_run SET FAMILY SIZE REPS     # SET as KernelSet names it (plain, word, ...)
//   kernel_run --families               # the families, one a line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bytes/ascii_scan.h"
#include "bytes/bitwise_kernels.h"
#include "bytes/count_scan.h"
#include "charsets/code_page_codec.h"
#include "frame/buffers.h"
#include "frame/cpu.h"
#include "hex/hex_kernels.h"
#include "html/ready_scan.h"
#include "html/utf16_pass.h"
#include "platform/memory_manager.h"

namespace {

// A fixed sequence, so that both runs of a measurement build the same input.
struct Draw {
    uint32_t state = 12345;
    uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// Lower-case words and spaces: printable ASCII with no HTML mark and no '&', so every
// scan goes to the end.
std::vector<unsigned char> Words(size_t n) {
    Draw d;
    std::vector<unsigned char> v(n);
    for (auto &c : v) c = d.Next() % 6 == 0 ? ' ' : static_cast<unsigned char>('a' + d.Next() % 26);
    return v;
}

std::vector<unsigned char> AnyBytes(size_t n, uint32_t seed) {
    Draw d;
    d.state = seed;
    std::vector<unsigned char> v(n);
    for (auto &c : v) c = static_cast<unsigned char>(d.Next());
    return v;
}

// The units of text in the processor's byte order.
std::vector<unsigned char> Units(const std::vector<unsigned char> &text) {
    std::vector<unsigned char> v(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t u = text[i];
        memcpy(&v[2 * i], &u, 2);
    }
    return v;
}

volatile size_t sink;

void RunPass(Utf16Pass pass, const std::vector<unsigned char> &units, long reps) {
    for (long r = 0; r < reps; ++r) {
        Utf16Buffer buffer;
        if (!Utf16BufferInit(&buffer, static_cast<int64_t>(units.size()) + 4096)) exit(1);
        pass(units.data(), static_cast<int32_t>(units.size() / 2), &buffer);
        sink = static_cast<size_t>(buffer.count);
        DisposeHandle(buffer.block);
    }
}

const char *const kFamilies[] = {"ascii0",        "ascii1",        "ascii2",        "replace",       "ready",
                                 "count-byte",    "count-the",     "xor",           "hex-encode",    "hex-decode",
                                 "hex-lines",     "latin1-decode", "cp1252-decode", "latin1-encode", "cp1252-encode",
                                 "entity-encode", "entity-decode"};

int Run(const KernelSet &k, const std::string &family, size_t n, long reps) {
    std::vector<unsigned char> out(4 * n + 64);
    if (family.compare(0, 5, "ascii") == 0) {
        const int mode = family[5] - '0';
        const auto text = Words(n);
        for (long r = 0; r < reps; ++r) sink = k.ascii->inRange[mode](text.data(), n);
    } else if (family == "replace") {
        const auto bytes = AnyBytes(n, 1);
        for (long r = 0; r < reps; ++r) k.ascii->replace(out.data(), bytes.data(), n, '.');
    } else if (family == "ready") {
        const auto text = Words(n);
        for (long r = 0; r < reps; ++r) sink = k.htmlReady->ready(text.data(), n);
    } else if (family == "count-byte" || family == "count-the") {
        const auto text = Words(n);
        const unsigned char *find = reinterpret_cast<const unsigned char *>(family == "count-byte" ? "e" : "the ");
        const size_t lf = strlen(reinterpret_cast<const char *>(find));
        for (long r = 0; r < reps; ++r) sink = CountOccurrences(*k.count, text.data(), n, find, lf);
    } else if (family == "xor") {
        const auto a = AnyBytes(n, 1), b = AnyBytes(n, 2);
        for (long r = 0; r < reps; ++r) k.bitwise->combine[2](out.data(), a.data(), b.data(), n);
    } else if (family == "hex-encode") {
        const auto bytes = AnyBytes(n, 1);
        for (long r = 0; r < reps; ++r) k.hex->encode(reinterpret_cast<char *>(out.data()), bytes.data(), n);
    } else if (family == "hex-decode") {
        auto digits = AnyBytes(n, 1);
        for (auto &c : digits) c = static_cast<unsigned char>("0123456789ABCDEFabcdef"[c % 22]);
        for (long r = 0; r < reps; ++r) k.hex->decode(out.data(), digits.data(), n / 2);
    } else if (family == "hex-lines") {
        const auto bytes = AnyBytes(n, 1);
        for (long r = 0; r < reps; ++r) k.hex->lines(out.data(), bytes.data(), n / kHexLineBytes, ' ', '\n');
    } else if (family == "latin1-decode" || family == "cp1252-decode") {
        const auto bytes = AnyBytes(n, 1);
        const CodePage &page = CodePageOf(family[0] == 'c');
        for (long r = 0; r < reps; ++r)
            k.codePages->decode(bytes.data(), n, page, reinterpret_cast<char *>(out.data()));
    } else if (family == "latin1-encode" || family == "cp1252-encode") {
        // Text with Latin-1 letters here and there: every unit has a byte. n counts bytes of
        // units.
        auto text = Words(n / 2);
        for (size_t i = 0; i < text.size(); i += 37) text[i] = 0xE9;
        const auto units = Units(text);
        const CodePage &page = CodePageOf(family[0] == 'c');
        for (long r = 0; r < reps; ++r)
            sink = k.codePages->encode(units.data(), n / 2, page, reinterpret_cast<char *>(out.data()));
    } else if (family == "entity-encode" || family == "entity-decode") {
        const auto units = Units(Words(n / 2));
        RunPass(family == "entity-encode" ? *k.encodeEntities : *k.decodeEntities, units, reps);
    } else {
        fprintf(stderr, "no such family: %s\n", family.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "--families") == 0) {
        for (const char *f : kFamilies) puts(f);
        return 0;
    }
    if (argc != 5) {
        fprintf(stderr, "usage: kernel_run SET FAMILY SIZE REPS | --families\n");
        return 2;
    }
    for (const KernelSet *k : KernelSets()) {
        if (strcmp(k->name, argv[1]) != 0) continue;
        if (!k->runs()) {
            fprintf(stderr, "this processor does not run %s\n", argv[1]);
            return 1;
        }
        return Run(*k, argv[2], strtoul(argv[3], nullptr, 10), strtol(argv[4], nullptr, 10));
    }
    fprintf(stderr, "no such set: %s\n", argv[1]);
    return 2;
}
