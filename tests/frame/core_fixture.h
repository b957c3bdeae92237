// For tests of the frame's units linked in directly (the core linked into the test
// program, not the loaded copy that rbtest::Call uses): binds the core to the
// development host, starts each test with empty slots and an empty journal, and leaves
// the core's slots empty again.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "frame/host.h"
#include "tests/harness.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindingReset();
        BindingSetResolver(devhost::Resolve);
        devhost::ShowAllFunctions();
        devhost::ClearJournal();
    }
    void TearDown() override {
        devhost::ShowAllFunctions();
        devhost::SetBuildFails(false);
        devhost::SetConvertFails(false);
        BindingReset();
    }
    static std::vector<std::string> HostCalls() { return rbtest::HostCalls(); }
    static int Lookups(const std::string &name) { return rbtest::Lookups(name); }
};
