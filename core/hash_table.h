// The GUI's string-keyed hash table: a fixed number of buckets chosen at
// creation, each a chain with the newest entry first. The INI store keeps its
// files, sections and keys in such tables, and the call-tree graph its nodes.
#pragma once

#include <cstddef>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

// The ELF string hash over the characters taken as signed bytes, so that a
// table's bucket of a name is the same wherever it is computed.
inline unsigned long Hash_String(std::string_view text) {
    unsigned long h = 0;
    for (char c : text) {
        h = (h << 4) + static_cast<unsigned long>(static_cast<long>(static_cast<signed char>(c)));
        const unsigned long g = h & 0xF0000000UL;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

template <typename Value>
class HashTab {
public:
    explicit HashTab(std::size_t bucketCount) : buckets_(bucketCount == 0 ? 1 : bucketCount) {}

    // The value stored under `key`, or null when there is none.
    Value* Find_Hash_Entry(std::string_view key) {
        for (Entry& e : bucket(key))
            if (e.key == key) return &e.value;
        return nullptr;
    }
    const Value* Find_Hash_Entry(std::string_view key) const {
        return const_cast<HashTab*>(this)->Find_Hash_Entry(key);
    }

    // Replaces the value of an existing key, else adds the key at the head of its bucket.
    Value& Put_Hash_Entry(std::string_view key, Value value) {
        if (Value* existing = Find_Hash_Entry(key)) {
            *existing = std::move(value);
            return *existing;
        }
        auto& chain = bucket(key);
        chain.push_front(Entry{std::string(key), std::move(value)});
        return chain.front().value;
    }

    // Takes the entry out and gives its value back; nothing when it was absent.
    std::optional<Value> Remove_Hash_Entry(std::string_view key) {
        auto& chain = bucket(key);
        for (auto before = chain.before_begin(), it = chain.begin(); it != chain.end(); before = it++) {
            if (it->key == key) {
                std::optional<Value> value(std::move(it->value));
                chain.erase_after(before);
                return value;
            }
        }
        return std::nullopt;
    }

    std::size_t bucketCount() const { return buckets_.size(); }

private:
    struct Entry {
        std::string key;
        Value value;
    };
    std::forward_list<Entry>& bucket(std::string_view key) { return buckets_[Hash_String(key) % buckets_.size()]; }

    std::vector<std::forward_list<Entry>> buckets_;
};

}  // namespace zarn
