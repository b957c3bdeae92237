// The choice among the kernel records, which plugin/kernel_sets.cpp lists.
#include "frame/cpu.h"

#include <atomic>

namespace {

// Shared by every thread; changed only by IsaCap, which tests and benchmarks call.
std::atomic<int> cap{255};

}  // namespace

std::atomic<const KernelSet *> gChosenKernels{nullptr};

const KernelSet &ChooseKernels() {
    const KernelSet *set = nullptr;
    const int most = cap.load(std::memory_order_relaxed);
    for (const KernelSet *s : KernelSets()) {
        if (static_cast<int>(s->isa) <= most && s->runs()) {
            set = s;
            break;
        }
    }
    gChosenKernels.store(set, std::memory_order_relaxed);
    return *set;
}

const KernelSet &KernelsFor(Isa isa) {
    for (const KernelSet *s : KernelSets()) {
        if (static_cast<int>(s->isa) <= static_cast<int>(isa) && s->runs()) return *s;
    }
    return *KernelSets().first[KernelSets().count - 1];
}

void IsaCap(Isa limit) {
    cap.store(static_cast<int>(limit), std::memory_order_relaxed);
    gChosenKernels.store(nullptr, std::memory_order_relaxed);
}

bool IsaSupported(Isa isa) {
    for (const KernelSet *s : KernelSets()) {
        if (s->isa == isa) return s->runs();
    }
    return false;
}

// The fastest set this processor runs, whatever the cap: the list is best first.
Isa IsaBest() {
    for (const KernelSet *s : KernelSets()) {
        if (s->runs()) return s->isa;
    }
    return Isa::Plain;
}

const char *IsaName(Isa isa) {
    for (const KernelSet *s : KernelSets()) {
        if (s->isa == isa) return s->name;
    }
    return "?";
}
