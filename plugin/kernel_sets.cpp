// The kernel records, best first: the choice takes the first one this processor runs.
// Each record, in plugin/isa_*.cpp, names one instruction set's form of every family;
// plain, the statement of every family's behaviour, comes last and always runs.
#include "frame/cpu.h"

extern const KernelSet kAltivecSet, kAvx2Set, kSse2Set, kWordSet, kPlainSet;

namespace {

constexpr const KernelSet *kSets[] = {
#if defined(RBSTRINGS_HAVE_ALTIVEC)
    &kAltivecSet,
#endif
#if defined(RBSTRINGS_X86)
    &kAvx2Set,
    &kSse2Set,
#endif
    &kWordSet,
    &kPlainSet,
};

}  // namespace

KernelSetList KernelSets() { return {kSets, sizeof kSets / sizeof kSets[0]}; }
