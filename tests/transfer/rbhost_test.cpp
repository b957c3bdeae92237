// The transfer functions from the command line, each run in a host of its own: also the
// one place where the line length is seen as it is at load, before any call set it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/harness.h"

namespace {

// Standard output of rbhost with the arguments (already quoted for the shell).
std::string Rbhost(const std::string &args) {
    std::string command = std::string("'") + RBHOST_PROGRAM + "' " + args;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "(no pipe)";
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

}  // namespace

TEST(TransferOnRbhost, WritesTheResultBytes) {
    EXPECT_EQ(Rbhost("call EncodingToURLQLX 'a b+c' 1"), "a+b%2Bc");
    EXPECT_EQ(Rbhost("call DecodingFromURLQLX 'a+b' 1"), "a b");
    EXPECT_EQ(Rbhost("call EncodingToQuotedPrintableQLX 'a=b'"), "a=3Db=\r\n");
    EXPECT_EQ(Rbhost("call DecodingFromQuotedPrintableQLX hex:6162633D0D0A646566"), "abcdef");
}

TEST(TransferOnRbhost, LineLengthIs72AtLoad) {
    std::string letters(80, 'a');
    EXPECT_EQ(Rbhost("call EncodingToQuotedPrintableQLX " + letters + " 0"),
              std::string(70, 'a') + "=\r\n" + std::string(10, 'a') + "=\r\n");
}
