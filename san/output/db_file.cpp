// Database files written by zarn.san through the file layer.
#include "san/output/db_file.h"

#include "san/core/messages.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "zivid/nfile.h"

namespace zarn {

std::string dbFilePath(const std::string& databaseDirectory, std::string_view name) {
    std::string path = databaseDirectory;
    path += '/';
    path += name;
    return path;
}

DbFile::DbFile(SanState& s, std::string path, const char* mode) : s_(s), path_(std::move(path)) {
    file_ = nfopen(path_, mode);
    if (file_ == nullptr) {
        // A container or 0.ext that the file layer blames is named first.
        Msg_databaseProblem();
        s_.diag.fatal(SanMessage::CannotOpenDatabase, path_.c_str());
    }
}

DbFile::~DbFile() {
    // Only an unwinding run gets here with the file open; what it holds is
    // incomplete and the run ends with an error anyway.
    if (file_ != nullptr) nfclose(file_);
}

void DbFile::flush() {
    const auto& bytes = buffer_.data();
    if (!bytes.empty() && nfwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        Db_printFailureReason(path_);
        Msg_common(0, path_.c_str(), commonCannotWrite);
    }
    buffer_ = ByteWriter();
}

void DbFile::close() {
    if (file_ == nullptr) return;
    flush();
    NFILE* file = file_;
    file_ = nullptr;
    if (nfclose(file) != 0) {
        Db_printFailureReason(path_);
        Msg_common(0, path_.c_str(), commonCannotWrite);
    }
}

}  // namespace zarn
