// Shared by the benchmarks: they call the registered functions in the linked core,
// bound to the development host.
#pragma once

#include <cstddef>
#include <string>

#include "devhost/devhost.h"
#include "frame/host.h"

namespace bench {

// Binds the core to the development host, from empty slots if it was bound elsewhere.
inline void Bind() {
    if (BindingResolver() == devhost::Resolve) return;
    BindingReset();
    BindingSetResolver(devhost::Resolve);
}

// n bytes of every value, in a fixed order that no word-wise shortcut can exploit.
inline std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + 7);
    return s;
}

}  // namespace bench
