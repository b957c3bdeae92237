// The plug-in's one export. The host calls it once at load, before anything else.
#include "frame/host.h"
#include "plugin/method_table.h"

#include <cstdlib>
#include <ctime>

// Big-endian PowerPC hosts hand out their functions through a second resolver. The test
// build can take that path on any processor.
#if (defined(__ppc__) || defined(__powerpc__)) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ && !defined(RBSTRINGS_RESOLVER_PPC)
#define RBSTRINGS_RESOLVER_PPC 1
#endif

namespace {

typedef void (*RegisterVersionFunction)(int32_t version);

void RegisterPluginMethods() {
    // Seeded once for the life of the process; RandomBytesStringQLX draws from it.
    srand(static_cast<unsigned>(time(nullptr)));
    const MethodDefinition *table = MethodTable();
    for (int32_t i = 0; i < MethodTableCount(); ++i) PluginRegisterMethod(&table[i]);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(HostResolver resolver) {
#if RBSTRINGS_RESOLVER_PPC
    resolver = resolver != nullptr ? reinterpret_cast<HostResolver>(resolver("ResolverPPC")) : nullptr;
#endif
    BindingSetResolver(resolver);
    // Asked for directly, not through a binding slot: it is needed only here.
    if (resolver != nullptr) {
        if (auto announce = reinterpret_cast<RegisterVersionFunction>(resolver("RegisterPluginVersion"))) {
            announce(kPluginInterfaceVersion);
        }
    }
    RegisterPluginMethods();
}
