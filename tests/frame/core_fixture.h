// For tests of the frame's units linked in directly (not through the loaded plug-in):
// binds the static core to the development host and starts each test with empty slots
// and an empty journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "frame/host.h"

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
    // The journal without resolver look-ups.
    static std::vector<std::string> HostCalls() {
        std::vector<std::string> calls;
        for (const auto &entry : devhost::Journal()) {
            if (entry.name != "resolve") calls.push_back(entry.name);
        }
        return calls;
    }
    static int Lookups(const std::string &name) {
        int n = 0;
        for (const auto &entry : devhost::Journal()) n += entry.name == "resolve" && entry.args == name;
        return n;
    }
};
