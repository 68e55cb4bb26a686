// The source file-name table (array 6 of the working store).
#include "san/core/file_names.h"

namespace zarn {

namespace {
constexpr std::size_t kFileNameField = 100;
}  // namespace

std::int32_t registerFileName(SanState& s, std::string_view name) {
    auto [it, inserted] = s.fileByName.try_emplace(std::string(name), 0);
    if (!inserted) return it->second;
    // The store's entry keeps the first characters; the whole name, of any
    // length the file system takes, is kept beside it for reopening.
    std::int32_t index = s.ws().append(StoreArray::fileName);
    storeText(s.ws().element(StoreArray::fileName, index), kFileNameField, name.substr(0, kMaxFileName));
    s.ws().elementChanged(StoreArray::fileName, index);
    if (s.fileNames.size() < static_cast<std::size_t>(index)) s.fileNames.resize(static_cast<std::size_t>(index));
    s.fileNames[static_cast<std::size_t>(index) - 1] = std::string(name);
    it->second = index;
    return index;
}

std::string fileName(SanState& s, std::int32_t index) {
    if (index >= 1 && static_cast<std::size_t>(index) <= s.fileNames.size())
        return s.fileNames[static_cast<std::size_t>(index) - 1];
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
