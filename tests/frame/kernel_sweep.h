// Inputs for holding a kernel's fast forms to its plain form: every length from 0 to 100
// and some large ones, at every alignment, with one marked byte at every position (first,
// last and across each vector boundary) or none. Each input sits at the end of a block of
// exactly its size, so a sanitized build catches a read past it, and the short ones are
// also placed right before an unreadable page, which stops any build that reads past.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "devhost/pages.h"
#include "frame/cpu.h"

namespace ksweep {

// The fast forms this processor runs, plain excluded.
inline std::vector<Isa> FastIsas() {
    std::vector<Isa> isas;
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        if (isa != Isa::Plain && IsaSupported(isa)) isas.push_back(isa);
    }
    return isas;
}

// n bytes drawn from pool.
inline std::string Draw(std::mt19937 &rng, const std::string &pool, size_t n) {
    std::string s(n, '\0');
    for (auto &c : s) c = pool[rng() % pool.size()];
    return s;
}

// Where a marked byte goes in an input of n bytes: nowhere (-1) and everywhere for the
// short ones; the ends and both sides of every vector boundary for the long ones.
inline std::vector<long> MarkPositions(size_t n) {
    std::vector<long> at = {-1};
    if (n <= 100) {
        for (size_t k = 0; k < n; ++k) at.push_back(static_cast<long>(k));
        return at;
    }
    for (size_t b = 0; b <= n; b += 16) {
        for (long d : {-1L, 0L}) {
            const long k = static_cast<long>(b) + d;
            if (k >= 0 && k < static_cast<long>(n)) at.push_back(k);
        }
    }
    at.push_back(static_cast<long>(n) - 1);
    return at;
}

inline const std::vector<size_t> &Lengths() {
    static const std::vector<size_t> lengths = [] {
        std::vector<size_t> v;
        for (size_t n = 0; n <= 100; ++n) v.push_back(n);
        for (size_t n : {127, 128, 129, 255, 256, 1000, 4099}) v.push_back(n);
        return v;
    }();
    return lengths;
}

// A region whose last byte lies right before an unreadable page.
class GuardedEnd {
public:
    GuardedEnd() {
        page_ = devhost::pages::PageBytes();
        map_ = static_cast<unsigned char *>(devhost::pages::Reserve(2 * page_));
        if (map_ != nullptr && !devhost::pages::Open(map_, page_)) {
            devhost::pages::Release(map_, 2 * page_);
            map_ = nullptr;
        }
    }
    ~GuardedEnd() {
        if (map_ != nullptr) devhost::pages::Release(map_, 2 * page_);
    }
    GuardedEnd(const GuardedEnd &) = delete;
    GuardedEnd &operator=(const GuardedEnd &) = delete;
    // bytes copied so that they end at the guard page (at most a page of them).
    const unsigned char *Place(const std::string &bytes) {
        unsigned char *at = map_ + page_ - bytes.size();
        if (!bytes.empty()) memcpy(at, bytes.data(), bytes.size());
        return at;
    }
    bool ok() const { return map_ != nullptr; }

private:
    size_t page_ = 0;
    unsigned char *map_ = nullptr;
};

// Calls check(p, n) for every input built from good bytes with at most one bad byte,
// placed at every alignment from 0 to 31 and at a guard page; check returns whether the
// forms agreed. The first disagreement is reported with the input's shape, and ends the
// sweep.
template <typename Check>
void SweepMarked(const std::string &good, const std::string &bad, Check check) {
    std::mt19937 rng(20261224);
    GuardedEnd guard;
    ASSERT_TRUE(guard.ok());
    for (size_t n : Lengths()) {
        const std::string base = Draw(rng, good, n);
        for (long mark : MarkPositions(n)) {
            std::string s = base;
            if (mark >= 0) s[static_cast<size_t>(mark)] = bad[rng() % bad.size()];
            for (size_t align = 0; align < 32; ++align) {
                std::vector<unsigned char> block(align + n);
                if (n > 0) memcpy(block.data() + align, s.data(), n);
                if (!check(block.data() + align, n)) {
                    ADD_FAILURE() << "n=" << n << " mark=" << mark << " align=" << align;
                    return;
                }
            }
            if (n <= 100 && !check(guard.Place(s), n)) {
                ADD_FAILURE() << "n=" << n << " mark=" << mark << " at a guard page";
                return;
            }
        }
    }
}

// Every byte value once, for pools.
inline std::string AllBytes() {
    std::string s(256, '\0');
    for (int b = 0; b < 256; ++b) s[static_cast<size_t>(b)] = static_cast<char>(b);
    return s;
}

// The byte values for which in(b) holds.
template <typename Pred>
std::string BytesWhere(Pred in) {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        if (in(static_cast<unsigned char>(b))) s.push_back(static_cast<char>(b));
    }
    return s;
}

}  // namespace ksweep
