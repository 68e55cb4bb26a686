// Writer of the joined source files; their layouts are in
// formats/syntax/joined_source.cpp.
#include "san/output/joined_source.h"

#include <cstdio>
#include <memory>

#include "formats/syntax/joined_source.h"
#include "formats/text_lines.h"
#include "san/output/db_file.h"
#include "san/core/file_names.h"
#include "san/core/units.h"
#include "stage/fixed_form.h"
#include "stage/progress.h"
#include "zivid/trusted_open.h"

namespace zarn {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class SourceFile {
public:
    // Read again to be joined: never waited on, should a pipe stand at the
    // source's name since the lexer read it.
    SourceFile(SanState& s, const std::string& name) {
        CheckedFile opened = openCheckedFile(name, OpenRules{TrustedOwner::anyone, true, false});
        if (opened.refusal == TrustRefusal::notRegular) s.diag.fatal(SanMessage::SourceNotRegularFile, name.c_str());
        if (opened) file_.reset(checkedFileStream(opened));
        if (!file_) s.diag.fatal(SanMessage::CannotOpenInput, name.c_str());
    }
    ~SourceFile() { std::free(buffer_); }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // The next line without its newline; false at the end of the file.
    bool next(std::string_view& line) {
        ssize_t n = ::getline(&buffer_, &capacity_, file_.get());
        if (n <= 0) return false;
        std::size_t length = static_cast<std::size_t>(n);
        if (buffer_[length - 1] == '\n') --length;
        line = std::string_view(buffer_, length);
        ++read_;
        return true;
    }
    std::int32_t linesRead() const { return read_; }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::int32_t read_ = 0;
};

class ProjectWriter {
public:
    ProjectWriter(SanState& s, const std::string& dir)
        : s_(s), src_(s, dbFilePath(dir, "0.src"), "wt"), ds_(s, dbFilePath(dir, "0.ds"), "wb"),
          end_(s.ws().nextFree(StoreArray::statement)) {}

    void run(const std::string& dir) {
        for (std::int32_t r = 1; r < end_;) r = copyFile(r, statementRecord(s_, r).file);
        src_.close();
        DbFile fn(s_, dbFilePath(dir, "0.fn"), "wb");
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= fileNameCount(s_); ++i) names.push_back(fileName(s_, i));
        encodeFileNames(fn.out(), names);
        ds_.close();
        fn.close();
    }

private:
    void put(std::string_view line, std::int32_t file, std::int32_t lineNumber) {
        encodeTextLine(src_.out(), line);
        encodeSourceLineRecord(ds_.out(), {file - 1, lineNumber});
        ++lines_;
        src_.flushIfLarge();
        ds_.flushIfLarge();
    }

    // Copies the lines of `in` up to and including `last` (to the end of the
    // file when `last` is negative).
    void copyThrough(SourceFile& in, std::int32_t file, std::int32_t last) {
        std::string_view line;
        while ((last < 0 || in.linesRead() < last) && in.next(line)) put(line, file, in.linesRead());
    }

    // Skips the lines of an INCLUDE line up to `last`, keeping comment lines.
    void skipThrough(SourceFile& in, std::int32_t file, std::int32_t last) {
        std::string_view line;
        while ((last < 0 || in.linesRead() < last) && in.next(line))
            if (isCommentCard(line)) put(line, file, in.linesRead());
    }

    // The rest of the file and one empty line after it.
    void copyRest(SourceFile& in, std::int32_t file) {
        copyThrough(in, file, -1);
        put("", file, in.linesRead() + 1);
    }

    bool inFile(std::int32_t r, std::int32_t file) { return r < end_ && statementRecord(s_, r).file == file; }

    // Copies the run of records of `file` that starts at `r`; returns the
    // first record after it.
    std::int32_t copyFile(std::int32_t r, std::int32_t file) {
        std::string name = fileName(s_, file);
        SourceFile in(s_, name);
        if (s_.progress) s_.progress(progressFile, name);
        if (!inFile(r, file)) {
            // An INCLUDE file without any statement or comment: all of it.
            copyRest(in, file);
            return r;
        }
        copyThrough(in, file, statementRecord(s_, r).line - 1);
        std::int32_t n;
        for (;;) {
            StatementRecord rec = statementRecord(s_, r);
            n = r + 1;
            if (rec.includedFile != 0) {
                n = copyFile(n, rec.includedFile);
                skipThrough(in, file, inFile(n, file) ? statementRecord(s_, n).line - 1 : -1);
            } else {
                rec.joinedLine = lines_ + 1;
                storeStatementRecord(s_, r, rec);
                if (inFile(n, file)) {
                    copyThrough(in, file, statementRecord(s_, n).line - 1);
                } else {
                    copyRest(in, file);
                }
            }
            if (!inFile(n, file)) break;
            r = n;
        }
        return n;
    }

    SanState& s_;
    DbFile src_;
    DbFile ds_;
    std::int32_t end_;
    std::int32_t lines_ = 0;
};

}  // namespace

void writeProjectFiles(SanState& s, const std::string& dir) {
    if (!s.comments.empty()) s.diag.fatal(SanMessage::InternalError2);
    ProjectWriter writer(s, dir);
    writer.run(dir);
}

}  // namespace zarn
