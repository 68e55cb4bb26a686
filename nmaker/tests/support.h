// What the zarn.mak tests share: a scratch directory per test with HOME
// pointing into it; whole files are read and written with testing/files.h.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "nmaker/nmaker.h"
#include "testing/files.h"

namespace zarn::nmaker::test {

namespace fs = std::filesystem;

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = (registerMessages(), true);
        (void)registered;
        dir_ = fs::temp_directory_path() /
               ("zarn_mak_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        // No Makefile.cfg of the user's home directory may slip in.
        savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", (dir_ / "home").c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", savedHome_.c_str(), 1);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::string savedHome_;
};

}  // namespace zarn::nmaker::test
