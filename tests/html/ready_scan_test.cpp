// Every fast form of the HTML readiness scan against the plain loop, with each byte that
// makes text unready, and its neighbours, as the marked byte.
#include <gtest/gtest.h>

#include "html/ready_scan.h"
#include "tests/frame/kernel_sweep.h"

TEST(HtmlReadyScan, EveryFormAgreesWithThePlainLoop) {
    const auto ready = [](unsigned char b) { return kHtmlReadyPlain.ready(&b, 1); };
    const std::string good = ksweep::BytesWhere(ready);
    // The marked bytes, and the values that differ from them in the bits the fast forms
    // fold together.
    const std::string near = ksweep::BytesWhere([](unsigned char b) { return b >= 0x20 && b <= 0x3F; });
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const auto fast = HtmlReadyKernelsFor(isa).ready;
        for (const std::string &bad : {ksweep::BytesWhere([&](unsigned char b) { return !ready(b); }), near}) {
            ksweep::SweepMarked(good, bad, [&](const unsigned char *p, size_t n) {
                return fast(p, n) == kHtmlReadyPlain.ready(p, n);
            });
        }
    }
}
