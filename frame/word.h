// Byte tests a machine word at a time, in ordinary integers: for the word forms of every
// family, on processors without a vector form here. Each test is exact per byte (no
// carry or borrow crosses into the next byte), so its answer is the same in either byte
// order; only where a flag's position matters does the byte order come in
// (InMemoryOrder, FirstFlagged).
//
// Word is the processor's own register: on a 32-bit processor a 64-bit word takes two
// registers and two of every operation, and measured slower there than four bytes at a
// time. The tests take any unsigned width, so a form can choose another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if UINTPTR_MAX > 0xFFFFFFFFu
using Word = uint64_t;
#else
using Word = uint32_t;
#endif
constexpr size_t kWordBytes = sizeof(Word);

// Eight bytes through memcpy, which promises nothing about alignment and compiles to one
// load or store where the processor allows it.
inline uint64_t LoadWord(const unsigned char *p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}
inline void StoreWord(unsigned char *p, uint64_t w) { memcpy(p, &w, 8); }

template <typename W>
inline W LoadBytes(const unsigned char *p) {
    W w;
    memcpy(&w, p, sizeof w);
    return w;
}
template <typename W>
inline void StoreBytes(unsigned char *p, W w) {
    memcpy(p, &w, sizeof w);
}

// The same byte in every byte of a word.
template <typename W = uint64_t>
constexpr W RepeatByte(unsigned char b) {
    return static_cast<W>(static_cast<W>(~W{0}) / 0xFF * b);
}

// The high bit of each byte of w that is zero, and no other bit: (x & 0x7F) + 0x7F sets a
// byte's high bit when its low seven bits are not all zero, and cannot carry out of it.
template <typename W>
constexpr W ZeroBytes(W w) {
    constexpr W low7 = RepeatByte<W>(0x7F);
    return static_cast<W>(~(((w & low7) + low7) | w) & RepeatByte<W>(0x80));
}

// Not zero when some byte of w is zero: cheaper than ZeroBytes, whose answer it shares
// for the word as a whole, though its bits may flag bytes above the first zero byte.
template <typename W>
constexpr W SomeZeroByte(W w) {
    return static_cast<W>((w - RepeatByte<W>(0x01)) & ~w & RepeatByte<W>(0x80));
}

// The high bit of each byte of w that equals c.
template <typename W>
constexpr W EqualBytes(W w, unsigned char c) {
    return ZeroBytes<W>(w ^ RepeatByte<W>(c));
}

// The high bit of each byte of w below 0x20: (x & 0x7F) + 0x60 reaches 0x80 exactly when
// the low seven bits are 0x20 or more.
template <typename W>
constexpr W ControlBytes(W w) {
    return static_cast<W>(~((w & RepeatByte<W>(0x7F)) + RepeatByte<W>(0x60)) & ~w & RepeatByte<W>(0x80));
}

// The high bit of each byte of w that is 0x80 or above.
template <typename W>
constexpr W HighBytes(W w) {
    return w & RepeatByte<W>(0x80);
}

// How many bytes flagged (their high bit alone) in m.
template <typename W>
constexpr size_t CountFlagged(W m) {
    return static_cast<size_t>(static_cast<W>((m >> 7) * RepeatByte<W>(1)) >> (8 * sizeof(W) - 8));
}

// The lowest set bit of m (not zero). Where a register holds 32 bits the compiler calls
// a library helper for the 64-bit builtin; two 32-bit counts cost less.
inline unsigned LowestBit64(uint64_t m) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return static_cast<unsigned>(__builtin_ctzll(m));
#else
    const auto low = static_cast<uint32_t>(m);
    return low != 0 ? static_cast<unsigned>(__builtin_ctz(low))
                    : 32 + static_cast<unsigned>(__builtin_ctz(static_cast<uint32_t>(m >> 32)));
#endif
}

// Flags read from memory through memcpy, reordered so bit k of the result belongs to
// the k-th byte in memory.
template <typename W>
constexpr W InMemoryOrder(W m) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof(W) == 8) {
        return __builtin_bswap64(m);
    } else {
        return __builtin_bswap32(m);
    }
#else
    return m;
#endif
}

// The index, in memory order, of the first flagged byte of flags (not zero) read with
// memcpy.
template <typename W>
inline unsigned FirstFlagged(W flags) {
    const W m = InMemoryOrder(flags);
    if constexpr (sizeof(W) == 8) {
        return LowestBit64(m) >> 3;
    } else {
        return static_cast<unsigned>(__builtin_ctz(m)) >> 3;
    }
}
