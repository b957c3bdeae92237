// The test build's second export: the failure switches and live-block counts of this
// copy of the plug-in, for tests that load it through the development host.
#include "frame/cpu.h"
#include "frame/host.h"
#include "frame/probe.h"
#include "platform/heap.h"
#include "platform/memory_manager.h"

namespace {

void PoisonBlocks(int32_t on) { MemPoisonBlocks(on != 0); }
int32_t ChosenIsa() { return static_cast<int32_t>(IsaBest()); }
void CapIsa(int32_t cap) { IsaCap(static_cast<Isa>(cap)); }

const RBStringsProbeHooks kHooks = {
    HeapFailAt, MemFailAt, HeapLiveBlocks, MemLiveBlocks, HeapRequests, MemRequests, BindingReset, PoisonBlocks,
    ChosenIsa, CapIsa,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const RBStringsProbeHooks *RBStringsProbe(void) {
    return &kHooks;
}
