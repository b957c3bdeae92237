#include "tests/frame/core_fixture.h"

class BindingTest : public CoreTest {};

TEST_F(BindingTest, FirstUseAsksTheResolverOnceAndLaterUsesDoNot) {
    for (int i = 0; i < 3; ++i) devhost::Release(REALBuildString("x", 1));
    EXPECT_EQ(Lookups("REALBuildString"), 1);
    EXPECT_EQ(Lookups("REALUnlockString"), 0);  // devhost released them, not the plug-in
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
    EXPECT_EQ(HostStringEncoding(s), EncodingUTF8);
    EXPECT_EQ(devhost::RefCount(s), 1);
    devhost::Release(s);
}
