// The registry's rules: best first and plain last, every record complete, the choice
// the best record the processor runs, and the cap holding every later choice down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/cpu.h"

TEST(KernelSets, ListedBestFirstWithPlainLastAndNamesTheFormsRunHere) {
    const KernelSetList sets = KernelSets();
    ASSERT_GE(sets.count, 2u);
    EXPECT_EQ(sets.first[sets.count - 1]->isa, Isa::Plain);
    std::string ran;
    for (size_t k = 0; k < sets.count; ++k) {
        const KernelSet &s = *sets.first[k];
        SCOPED_TRACE(s.name);
        if (k > 0) {
            EXPECT_LT(static_cast<int>(s.isa), static_cast<int>(sets.first[k - 1]->isa));
        }
        EXPECT_EQ(IsaName(s.isa), std::string(s.name));
        const void *slots[] = {s.ascii,          s.bitwise,        s.count,     s.codePages, s.hex,
                               s.htmlReady,      s.stripTags,      s.encodeEntities, s.decodeEntities,
                               s.encodeUrl,      s.decodeUrl,      s.encodeQp,  s.decodeQp};
        for (const void *slot : slots) EXPECT_NE(slot, nullptr);
        if (s.runs()) ran += std::string(ran.empty() ? "" : " ") + s.name;
    }
    EXPECT_TRUE(KernelsFor(Isa::Plain).runs());
    std::printf("kernel forms run on this processor: %s\n", ran.c_str());
}

TEST(KernelSets, ChoiceIsTheBestThatRunsAndTheCapHoldsLaterChoicesDown) {
    const KernelSet *best = nullptr;
    for (const KernelSet *s : KernelSets()) {
        if (s->runs()) {
            best = s;
            break;
        }
    }
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(&Kernels(), best);
    EXPECT_EQ(IsaBest(), best->isa);
    EXPECT_TRUE(IsaSupported(best->isa));
    for (const KernelSet *s : KernelSets()) {
        IsaCap(s->isa);
        // The cap is the set itself where it runs, else the best that runs below it.
        EXPECT_EQ(&Kernels(), &KernelsFor(s->isa)) << s->name;
        EXPECT_LE(static_cast<int>(Kernels().isa), static_cast<int>(s->isa)) << s->name;
    }
    IsaCap(Isa::Plain);
    EXPECT_EQ(Kernels().isa, Isa::Plain);
    IsaCap(best->isa);
    EXPECT_EQ(&Kernels(), best);
}
