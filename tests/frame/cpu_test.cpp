#include <gtest/gtest.h>

#include "bytes/bitwise_kernels.h"
#include "frame/cpu.h"
#include "hex/hex_kernels.h"

namespace {

const BitwiseKernels *ChosenBitwise() { return Kernels().bitwise; }
const HexKernels *ChosenHex() { return Kernels().hex; }

}  // namespace

// A family that chose before the cap chooses again after it: a choice kept from before
// would let a test of the plain forms run the fast ones unnoticed.
TEST(IsaCap, EveryFamilyChoosesAgainUnderTheCap) {
    const BitwiseKernels *best = ChosenBitwise();
    const Isa fastest = IsaBest();
    EXPECT_EQ(best, &BitwiseKernelsFor(IsaBest()));
    IsaCap(Isa::Plain);
    EXPECT_EQ(Kernels().isa, Isa::Plain);
    EXPECT_EQ(ChosenBitwise(), &kBitwisePlain);
    EXPECT_EQ(ChosenHex(), &kHexPlain);
    IsaCap(Isa::Word);
    EXPECT_EQ(ChosenBitwise(), &BitwiseKernelsFor(Isa::Word));
    // The sets are not ordered across processors (AltiVec sorts after AVX2), so the
    // fastest comes back under a cap of the fastest itself.
    EXPECT_EQ(IsaBest(), fastest);
    IsaCap(fastest);
    EXPECT_EQ(Kernels().isa, fastest);
    EXPECT_EQ(ChosenBitwise(), best);
}
