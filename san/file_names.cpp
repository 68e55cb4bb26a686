// The source file-name table (array 6 of the working store).
#include "san/file_names.h"

namespace zarn {

namespace {
constexpr int kMsgTooLongFileName = 38;
constexpr std::size_t kFileNameField = 100;
}  // namespace

std::int32_t registerFileName(SanState& s, std::string_view name) {
    auto [it, inserted] = s.fileByName.try_emplace(std::string(name), 0);
    if (!inserted) return it->second;
    if (name.size() > kMaxFileName) {
        // The entry cannot hold the name: an error, so nothing that relies
        // on the table is written for this run.
        std::string tail(name.substr(name.size() - 10));
        s.diag.diag(kMsgTooLongFileName, tail.c_str(), static_cast<int>(kFileNameField));
    }
    std::int32_t index = s.ws().append(StoreArray::fileName);
    storeText(s.ws().element(StoreArray::fileName, index), kFileNameField, name.substr(0, kMaxFileName));
    s.ws().elementChanged(StoreArray::fileName, index);
    it->second = index;
    return index;
}

std::string fileName(SanState& s, std::int32_t index) {
    return loadText(s.ws().element(StoreArray::fileName, index), kFileNameField);
}

std::int32_t fileNameCount(SanState& s) { return s.ws().nextFree(StoreArray::fileName) - 1; }

void setSourcePosition(SanState& s, std::int32_t fileIndex, std::int32_t line) {
    s.sourceFile = fileIndex;
    s.sourceLine = line;
    std::string file;
    if (fileIndex > 0 && fileIndex <= fileNameCount(s)) file = fileName(s, fileIndex);
    s.diag.setPosition(std::move(file), line);
}

}  // namespace zarn
