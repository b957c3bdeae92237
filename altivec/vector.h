// What the AltiVec kernels share: unaligned loads, a store stream for output at any
// alignment, splats and lane tests. Only the files in this folder include it, and they
// are the only ones built with -maltivec: everything here sits in an unnamed namespace,
// so no function compiled with vector instructions can be merged by the linker with a
// plain one of the same name (a check over these objects' symbols holds that).
//
// AltiVec has no unaligned load or store. A load reads aligned blocks that each hold a
// byte of the input and shifts them together, so it never reaches into a page the input
// does not touch. Stores go through VectorOut, which writes aligned blocks only where
// every byte of the block is output.
#pragma once

#include <altivec.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

// <altivec.h> takes these words for itself; the C++ library headers included after it
// must see them as names.
#undef vector
#undef pixel
#undef bool

namespace {

typedef __vector unsigned char VecU8;
typedef __vector signed char VecS8;
typedef __vector __bool char VecMask8;
typedef __vector unsigned short VecU16;
typedef __vector __bool short VecMask16;
typedef __vector unsigned int VecU32;
typedef __vector signed int VecS32;

inline VecU8 Splat8(unsigned char c) { return vec_splats(c); }
inline VecU16 Splat16(uint16_t u) { return vec_splats(static_cast<unsigned short>(u)); }

// Memory seen as vectors: may_alias, since the bytes may have been written as anything.
typedef __vector unsigned char VecU8Memory __attribute__((may_alias));

// The aligned block that holds p. Written as a dereference rather than with vec_ld, which
// GCC 12 copies through the stack before use.
inline VecU8 BlockAt(const unsigned char *p) {
    return *reinterpret_cast<const VecU8Memory *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{15});
}
inline void StoreBlock(unsigned char *p, VecU8 v) { *reinterpret_cast<VecU8Memory *>(p) = v; }

// The 16 bytes at p, at any alignment.
inline VecU8 LoadU(const unsigned char *p) { return vec_perm(BlockAt(p), BlockAt(p + 15), vec_lvsl(0, p)); }

// The 16 bytes at p + i for i a multiple of 16: one shift for the whole stream.
struct VectorIn {
    const unsigned char *p;
    VecU8 shift;
};
inline VectorIn VectorInAt(const unsigned char *p) { return {p, vec_lvsl(0, p)}; }
inline VecU8 Load(const VectorIn &in, size_t i) {
    return vec_perm(BlockAt(in.p + i), BlockAt(in.p + i + 15), in.shift);
}

// The 16-byte vectors from p on, in order, one aligned block loaded for each: a vector is
// taken from the block that held the last byte of the one before and the block that holds
// its own last byte. Where p is aligned those are the block before its own and its own,
// so the shift reaches one block further than vec_lvsl(p) would (vec_lvsl of p + 15, the
// same as of p - 1 in the low four bits, plus one). Before the first vector the block of
// p stands in for the one before: where p is not aligned they are the same, and where it
// is the shift takes nothing from it. Nothing before p is read.
struct VectorStream {
    const unsigned char *next;  // the start of the next vector
    VecU8 shift, carry;
};
inline VectorStream VectorStreamAt(const unsigned char *p) {
    return {p, vec_add(vec_lvsl(15, p), Splat8(1)), BlockAt(p)};
}
inline VecU8 Next(VectorStream *s) {
    const VecU8 last = BlockAt(s->next + 15);
    const VecU8 x = vec_perm(s->carry, last, s->shift);
    s->carry = last;
    s->next += 16;
    return x;
}

// The 64 bytes at p + i, from five aligned blocks rather than eight: where p is aligned the
// shift takes the first block of each pair alone, so the block after a vector's own may
// stand in for the one that holds its last byte; only the last vector must not reach past
// its own bytes.
inline void Load4(const VectorIn &in, size_t i, VecU8 x[4]) {
    const unsigned char *q = in.p + i;
    const VecU8 b0 = BlockAt(q), b1 = BlockAt(q + 16), b2 = BlockAt(q + 32), b3 = BlockAt(q + 48), b4 = BlockAt(q + 63);
    x[0] = vec_perm(b0, b1, in.shift);
    x[1] = vec_perm(b1, b2, in.shift);
    x[2] = vec_perm(b2, b3, in.shift);
    x[3] = vec_perm(b3, b4, in.shift);
}

// Whether any lane of a mask is set.
inline bool Any(VecMask8 m) { return vec_any_ne(reinterpret_cast<VecU8>(m), Splat8(0)); }
inline bool Any(VecMask16 m) { return vec_any_ne(reinterpret_cast<VecU16>(m), Splat16(0)); }

// The lanes' bytes in memory order.
union Lanes {
    VecU8 v;
    unsigned char b[16];
    uint16_t u[8];
    uint32_t w[4];
};

// One bit a byte lane, bit 15 - k for lane k (the first lane in memory is the highest
// bit), for walking a sparse mask with count-leading-zeros.
inline uint32_t MaskBits(VecMask8 m) {
    // Each lane keeps its own bit, then the four words are summed into one: no two lanes
    // share a bit, so the sums cannot carry.
    const VecU8 bits = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    const VecU8 kept = vec_and(reinterpret_cast<VecU8>(m), bits);
    // Lanes 0-7 sum into the high byte, 8-15 into the low byte of a 16-bit value.
    const VecU32 sums = vec_sum4s(kept, vec_splats(0u));  // per word: one byte of bits a word
    Lanes l;
    l.v = reinterpret_cast<VecU8>(sums);
    return (l.w[0] | l.w[1]) << 8 | l.w[2] | l.w[3];
}

// The sum of the sixteen byte lanes, each at most 255.
inline uint32_t SumLanes(VecU8 lanes) {
    const VecS32 total = vec_sums(reinterpret_cast<VecS32>(vec_sum4s(lanes, vec_splats(0u))), vec_splats(0));
    Lanes l;
    l.v = reinterpret_cast<VecU8>(total);
    return l.w[3];
}

// A stream of 16-byte vectors written from out on, at any alignment: each aligned block
// that lies wholly inside the output is stored once, put together from the two vectors
// that cover it; the bytes before the first such block and after the last are stored one
// by one. Nothing outside the 16 x count bytes put is written. Close must follow the last
// Put.
struct VectorOut {
    unsigned char *next;  // the aligned block the next Put completes, or the start
    VecU8 carry;          // the vector put last
    VecU8 rotate;         // which bytes of two neighbouring vectors make a block
    unsigned skew;        // the start's distance past an aligned block
    bool started;         // whether the bytes before the first block are written
};

inline void VectorOutOpen(VectorOut *o, unsigned char *out) {
    o->next = out;
    o->skew = static_cast<unsigned>(reinterpret_cast<uintptr_t>(out) & 15);
    o->rotate = vec_lvsr(0, out);
    o->carry = Splat8(0);
    // An aligned start has no bytes before its first block: each vector is a block.
    o->started = o->skew == 0;
}

// Stores bytes [from, to) of the aligned block at block from v turned by rotate, which puts
// each byte in the lane of its address: a byte store takes its lane from the address.
// Out of line: the stream's loop then keeps its registers for itself.
__attribute__((noinline)) void StoreLanes(unsigned char *block, VecU8 v, VecU8 rotate, unsigned from, unsigned to) {
    const VecU8 turned = vec_perm(v, v, rotate);
    for (unsigned k = from; k < to; ++k) vec_ste(turned, static_cast<int>(k), block);
}

inline void VectorOutPut(VectorOut *o, VecU8 v) {
    if (o->started) {
        StoreBlock(o->next, vec_perm(o->carry, v, o->rotate));
        o->next += 16;
    } else {
        // The first vector's bytes up to the first aligned block.
        StoreLanes(o->next - o->skew, v, o->rotate, o->skew, 16);
        o->next += 16 - o->skew;
        o->started = true;
    }
    o->carry = v;
}

// Gives where the next byte after the stream goes.
inline unsigned char *VectorOutClose(VectorOut *o) {
    if (o->skew == 0 || !o->started) return o->next;
    StoreLanes(o->next, o->carry, o->rotate, 0, o->skew);
    return o->next + o->skew;
}

}  // namespace
