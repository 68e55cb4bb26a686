// What the model's tests share: the temporary directories and child runs of
// the stage tests.
#pragma once

#include <regex>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "testing/child.h"
#include "testing/temp_dir.h"
#include "zivid/endian.h"

namespace zarn {

using FlowTemp = test::TempDir;

// What a debug printer writes.
template <class F>
std::string printed(F&& print) {
    testing::internal::CaptureStdout();
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        print();
        return testing::internal::GetCapturedStdout();
    } else {
        // A printer says whether it printed its record whole.
        const bool whole = print();
        std::string text = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(whole) << text;
        return text;
    }
}

// The bytes a writer collected, as the text a file read gives.
inline std::string bytesOf(const ByteWriter& w) { return std::string(w.data().begin(), w.data().end()); }

// A debug printout without the capacities of its strings: a string read
// back from a stored form has one byte more room than the one written.
inline std::string withoutCapacities(const std::string& dump) {
    return std::regex_replace(dump, std::regex("<Str: isA=6, l=[0-9]+, "), "<Str: ");
}

}  // namespace zarn
