// The transfer functions from the command line, each run in a host of its own: also the
// one place where the line length is seen as it is at load, before any call set it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

// Standard output of rbhost calling a function with the arguments.
std::string Rbhost(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"call"};
    all.insert(all.end(), args.begin(), args.end());
    rbtest::ProgramRun run = rbtest::RunRbhost(all);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

}  // namespace

TEST(TransferOnRbhost, WritesTheResultBytes) {
    EXPECT_EQ(Rbhost({"EncodingToURLQLX", "a b+c", "1"}), "a+b%2Bc");
    EXPECT_EQ(Rbhost({"DecodingFromURLQLX", "a+b", "1"}), "a b");
    EXPECT_EQ(Rbhost({"EncodingToQuotedPrintableQLX", "a=b"}), "a=3Db=\r\n");
    EXPECT_EQ(Rbhost({"DecodingFromQuotedPrintableQLX", "hex:6162633D0D0A646566"}), "abcdef");
}

TEST(TransferOnRbhost, LineLengthIs72AtLoad) {
    std::string letters(80, 'a');
    EXPECT_EQ(Rbhost({"EncodingToQuotedPrintableQLX", letters, "0"}),
              std::string(70, 'a') + "=\r\n" + std::string(10, 'a') + "=\r\n");
}
