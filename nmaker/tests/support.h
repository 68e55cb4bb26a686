// What the zarn.mak tests share: a scratch directory per test with HOME
// pointing into it, and small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "nmaker/nmaker.h"

namespace zarn::nmaker::test {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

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
