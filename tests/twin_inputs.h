// Inputs for holding a fast path equal to its plain twin: random bytes of every length
// from 0 to 100 and a few large ones, each at every alignment, then each byte that needs
// work at every position of a run of plain bytes (first, last, across a word boundary).
// Each input is copied to a block of its own exact size, so a read past its end is caught
// by the sanitizer build.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace twins {

// f(data, n, trace) for every input; trace describes the input for a failure message.
template <typename F>
void ForEachInput(std::string_view specials, unsigned char filler, F f) {
    std::mt19937 rng(20261224);
    auto run = [&](const std::vector<unsigned char> &bytes, size_t align, const std::string &what) {
        std::vector<unsigned char> block(align + bytes.size());
        if (!bytes.empty()) memcpy(block.data() + align, bytes.data(), bytes.size());
        f(block.data() + align, bytes.size(), what + ", length " + std::to_string(bytes.size()) + ", alignment " +
                                                   std::to_string(align));
    };
    // Half the bytes from the specials, half uniform, so that runs of every length occur.
    auto randomBytes = [&](size_t n) {
        std::vector<unsigned char> bytes(n);
        for (unsigned char &b : bytes) {
            uint32_t r = rng();
            b = (r & 1) && !specials.empty() ? static_cast<unsigned char>(specials[(r >> 1) % specials.size()])
                                              : static_cast<unsigned char>(r >> 8);
        }
        return bytes;
    };
    for (size_t n = 0; n <= 100; ++n) {
        for (size_t align = 0; align < 16; ++align) run(randomBytes(n), align, "random");
    }
    for (size_t n : {size_t{1000}, size_t{4099}, size_t{65536 + 13}}) {
        for (size_t align = 0; align < 8; ++align) run(randomBytes(n), align, "random");
    }
    // Sparse specials among plain bytes: long plain runs with a special now and then.
    for (size_t n : {size_t{300}, size_t{5000}}) {
        std::vector<unsigned char> bytes(n, filler);
        for (size_t k = 0; k < n / 40 && !specials.empty(); ++k) bytes[rng() % n] = static_cast<unsigned char>(specials[rng() % specials.size()]);
        for (size_t align = 0; align < 8; ++align) run(bytes, align, "sparse");
    }
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16},
                     size_t{17}, size_t{31}, size_t{33}, size_t{64}}) {
        for (unsigned char special : specials) {
            for (size_t at = 0; at < n; ++at) {
                std::vector<unsigned char> bytes(n, filler);
                bytes[at] = special;
                for (size_t align = 0; align < 8; ++align) {
                    run(bytes, align, "byte " + std::to_string(special) + " at " + std::to_string(at));
                }
            }
        }
    }
}

}  // namespace twins
