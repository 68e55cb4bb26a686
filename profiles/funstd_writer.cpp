// Lays out the fun.std profile tree.  Sizes are computed first, so every
// record is written once with its final offsets and nothing is patched.

#include "profiles/funstd_writer.h"

#include <cstdint>
#include <limits>

#include "zivid/endian.h"

namespace zarn {

// Database file layout:
//
//   offset  size  field
//   0       6     "#ZARN" and the type digit '4' or '5'
//   6       ...   records, in preorder: a directory's children follow its
//                 record, a node's next sibling follows its whole subtree
//
// Record (20 bytes, then two text lines):
//
//   offset  size  field
//   0       4     word 0: unused, 0
//   4       4     word 1: unused, 0
//   8       4     word 2: offset of the next sibling's record, 0 for the last
//   12      4     word 3: directory: offset of the first child's record (0 when
//                 it has none); information node: offset just past its text
//   16      1     kind: 0 directory, other values an information node
//   17      3     0
//   20      n+1   name and '\n'
//   ..      m+1   comment and '\n'
//   ..      ...   information node: its text, up to word 3
//
// Words 0-3 are most significant byte first in type 5 and little-endian in
// type 4.  The file ends exactly at the end of the last record's text or lines,
// which the reader's type-4 conversion relies on to find its last record.

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kRecordSize = 20;

std::size_t linesSize(const FunStdItem& item) {
    return kRecordSize + item.name.size() + 1 + item.comment.size() + 1;
}

// Checks one node and its subtree; on a fault fills `error` and `where`.
bool check(const FunStdItem& item, const std::string& parentPath, FunStdWriteError& error,
           std::string& where) {
    std::string path = parentPath.empty() ? item.name : parentPath + "/" + item.name;
    auto fail = [&](FunStdWriteError e) {
        error = e;
        where = path;
        return false;
    };
    if (item.name.empty()) return fail(FunStdWriteError::emptyName);
    if (item.name.find_first_of(std::string_view("/\n\0", 3)) != std::string::npos ||
        item.comment.find_first_of(std::string_view("\n\0", 2)) != std::string::npos)
        return fail(FunStdWriteError::badCharacter);
    if (item.name.size() > kFunStdMaxLine || item.comment.size() > kFunStdMaxLine)
        return fail(FunStdWriteError::lineTooLong);
    if (item.kind == kFunStdDirectory) {
        if (!item.text.empty()) return fail(FunStdWriteError::textInDirectory);
        for (const auto& child : item.children)
            if (!check(child, path, error, where)) return false;
    } else if (!item.children.empty()) {
        return fail(FunStdWriteError::childrenInProfile);
    }
    return true;
}

// Bytes taken by a node and everything below it.
std::uint64_t subtreeSize(const FunStdItem& item) {
    std::uint64_t size = linesSize(item);
    if (item.kind == kFunStdDirectory)
        for (const auto& child : item.children) size += subtreeSize(child);
    else
        size += item.text.size();
    return size;
}

class ImageWriter {
public:
    explicit ImageWriter(FunStdType type) : type_(type) {}

    void header() {
        out_.bytes("#ZARN");
        out_.u8(type_ == FunStdType::type5 ? '5' : '4');
    }

    // Writes a chain of siblings starting at the current end of the image.
    void level(const std::vector<FunStdItem>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const FunStdItem& item = items[i];
            std::uint64_t start = out_.size();
            std::uint64_t next = i + 1 < items.size() ? start + subtreeSize(item) : 0;
            std::uint64_t word3 = 0;
            if (item.kind != kFunStdDirectory)
                word3 = start + linesSize(item) + item.text.size();
            else if (!item.children.empty())
                word3 = start + linesSize(item);
            word(0);
            word(0);
            word(static_cast<std::uint32_t>(next));
            word(static_cast<std::uint32_t>(word3));
            out_.u8(item.kind);
            out_.zeros(3);
            out_.bytes(item.name);
            out_.u8('\n');
            out_.bytes(item.comment);
            out_.u8('\n');
            if (item.kind == kFunStdDirectory)
                level(item.children);
            else
                out_.bytes(item.text);
        }
    }

    std::vector<std::uint8_t> take() { return out_.take(); }

private:
    void word(std::uint32_t v) {
        if (type_ == FunStdType::type5)
            out_.u32be(v);
        else
            out_.u32(v);
    }

    FunStdType type_;
    ByteWriter out_;
};

}  // namespace

FunStdImage FunStd_writeImage(const std::vector<FunStdItem>& top, FunStdType type) {
    FunStdImage image;
    if (top.empty()) {
        image.error = FunStdWriteError::emptyTree;
        return image;
    }
    std::uint64_t total = kHeaderSize;
    for (const auto& item : top) {
        if (!check(item, "", image.error, image.where)) return image;
        total += subtreeSize(item);
    }
    // Every offset, word 3 of the last text included, must stay a positive
    // signed 32-bit value: the reader takes a negative word as a sign of a
    // converted database.
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        image.error = FunStdWriteError::tooLarge;
        return image;
    }
    ImageWriter writer(type);
    writer.header();
    writer.level(top);
    image.bytes = writer.take();
    return image;
}

std::string FunStd_writeErrorText(const FunStdImage& image) {
    const char* text = "";
    switch (image.error) {
    case FunStdWriteError::none: return "";
    case FunStdWriteError::emptyTree: return "the profile tree is empty";
    case FunStdWriteError::emptyName: text = "a node without a name"; break;
    case FunStdWriteError::badCharacter: text = "a '/', newline or NUL character in a name or comment"; break;
    case FunStdWriteError::lineTooLong: text = "a name or comment longer than 254 characters"; break;
    case FunStdWriteError::textInDirectory: text = "a profile text in a directory node"; break;
    case FunStdWriteError::childrenInProfile: text = "children below a profile node"; break;
    case FunStdWriteError::tooLarge: return "the database would pass 2 GiB";
    }
    return std::string(text) + " at \"" + image.where + "\"";
}

}  // namespace zarn
