/*
 * Checks how the core's wrappers of host functions fill their slots: the first use looks the
 * function up by name, a found address is kept, and a failed look-up is tried again at the next
 * use. The tests hide and show names in the development host, then compare the look-ups and host
 * calls in its journal with the number of uses.
 */
#include <algorithm>

#include "tests/frame/core_fixture.h"

class BindingTest : public CoreTest {};

TEST_F(BindingTest, FirstUseAsksTheResolverOnceAndLaterUsesDoNot) {
    for (int i = 0; i < 3; ++i) devhost::Release(REALBuildString("x", 1));
    EXPECT_EQ(Lookups("REALBuildString"), 1);
    EXPECT_EQ(Lookups("REALUnlockString"), 0);  // devhost released them, not the plug-in
}

// Each slot on its own: refused, it calls nothing and is asked for again; found, it works.
TEST_F(BindingTest, EverySlotIsFilledOnlyByAFoundFunction) {
    HostString s = devhost::NewText("a");
    const MethodDefinition none = {nullptr, nullptr, nullptr, 4};
    struct Slot {
        const char *name;
        void (*use)(HostString s, const MethodDefinition *definition);
    };
    const Slot slots[] = {
        {"REALBuildString", [](HostString, const MethodDefinition *) { devhost::Release(REALBuildString("x", 1)); }},
        {"REALSetStringEncoding", [](HostString s, const MethodDefinition *) { REALSetStringEncoding(s, EncodingUTF8); }},
        {"REALConvertString", [](HostString s, const MethodDefinition *) { devhost::Release(REALConvertString(s, EncodingUTF8)); }},
        {"REALUnlockString", [](HostString, const MethodDefinition *) {
             // Unlocking gives up a reference, so this use makes its own string instead of
             // spending the shared s, which has to last through all the slots.
             HostString t = devhost::NewText("t");
             REALUnlockString(t);
             // While the slot is refused, the unlock does nothing and t is still live, so it must
             // be released here; once the slot is filled, the unlock has already freed it.
             if (devhost::IsLive(t)) devhost::Release(t);
         }},
        {"PluginRegisterMethod", [](HostString, const MethodDefinition *d) { PluginRegisterMethod(d); }},
    };
    for (const Slot &slot : slots) {
        SCOPED_TRACE(slot.name);
        // The reset also drops the resolver, so it has to be set again before the name is hidden.
        BindingReset();
        BindingSetResolver(devhost::Resolve);
        devhost::HideFunction(slot.name);
        devhost::ClearJournal();
        slot.use(s, &none);
        slot.use(s, &none);
        EXPECT_EQ(Lookups(slot.name), 2);
        EXPECT_TRUE(HostCalls().empty());
        devhost::ShowAllFunctions();
        slot.use(s, &none);
        slot.use(s, &none);
        // Two refused uses made two look-ups, the third use made the successful one, and the
        // fourth reused the slot: 3 in all, with 2 calls reaching the host.
        EXPECT_EQ(Lookups(slot.name), 3);
        const std::vector<std::string> calls = HostCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), slot.name), 2);
    }
    devhost::Release(s);
}

TEST_F(BindingTest, FailedLookUpIsAskedAgainUntilItSucceeds) {
    devhost::HideFunction("REALConvertString");
    HostString s = devhost::NewText("a");
    EXPECT_EQ(REALConvertString(s, EncodingUTF16), nullptr);
    EXPECT_EQ(REALConvertString(s, EncodingUTF16), nullptr);
    EXPECT_EQ(Lookups("REALConvertString"), 2);

    devhost::ShowAllFunctions();
    HostString u = REALConvertString(s, EncodingUTF16);
    ASSERT_NE(u, nullptr);
    devhost::Release(REALConvertString(s, EncodingUTF16));
    // Two failures plus the success that gave u; the conversion just above went through the filled
    // slot.
    EXPECT_EQ(Lookups("REALConvertString"), 3);
    devhost::Release(u);
    devhost::Release(s);
}

TEST_F(BindingTest, UnboundFunctionsCallNothing) {
    BindingReset();  // no resolver at all
    HostString s = devhost::NewText("a");
    devhost::ClearJournal();
    EXPECT_EQ(REALBuildString("a", 1), nullptr);
    EXPECT_EQ(REALConvertString(s, EncodingUTF8), nullptr);
    REALSetStringEncoding(s, EncodingASCII);
    REALUnlockString(s);
    EXPECT_TRUE(devhost::Journal().empty());
    // The string still has the encoding and the single reference it was created with, so neither
    // the ASCII request nor the unlock reached the host, and the release below is still owed.
    EXPECT_EQ(HostStringEncoding(s), EncodingUTF8);
    EXPECT_EQ(devhost::RefCount(s), 1);
    devhost::Release(s);
}
