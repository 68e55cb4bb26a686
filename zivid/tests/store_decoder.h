// Test-only reader of container files, written apart from the store so that
// tests can check what a container holds on disk against what the store
// returns, and print a container as text for golden comparisons.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zarn::testing {

struct DecodedKey {
    std::int32_t key, offset, size, count;
};

struct DecodedPage {
    int level;
    std::int32_t offset;
    std::vector<DecodedKey> keys;  // valid positions 0..last
};

struct DecodedArray {
    std::int32_t number = 0;
    std::int32_t kind = 0, empty_code = 0, lowest = 0, highest = 0, end = 0, levels = 0,
                 page_size = 0, element_size = 0;
    DecodedKey root{};
    std::vector<DecodedPage> pages;  // depth first, root first
    std::map<std::int32_t, std::vector<std::uint8_t>> elements;
};

struct DecodedContainer {
    std::string error;  // empty when the file decoded without complaint
    std::uint8_t clean = 0;
    std::int32_t array_count = 0, table_size = 0, directory = 0;
    std::int64_t file_length = 0;
    std::vector<DecodedArray> arrays;
    const DecodedArray* array(std::int32_t number) const;
};

DecodedContainer decode_container(const std::string& path);
// Header, directory and index pages as text (element bytes left out).
std::string dump_container(const DecodedContainer& c);

}  // namespace zarn::testing
