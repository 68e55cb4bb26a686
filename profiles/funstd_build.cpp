// Build-time tool: writes the installation's fun.std from the profile manifest
// and its entry texts.  Run by the build; a failure names the manifest line or
// the node at fault and leaves any earlier database untouched.
//
//   funstd_build <manifest> <parts directory> <output file>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "profiles/funstd_writer.h"
#include "profiles/profile_sources.h"

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "funstd_build: error: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: funstd_build <manifest> <parts directory> <output file>");
    const std::filesystem::path output = argv[3];

    zarn::ProfileManifest manifest = zarn::ProfileManifest_read(argv[1], argv[2]);
    if (!manifest.error.empty()) return fail(manifest.error);

    zarn::FunStdImage image = zarn::FunStd_writeImage(manifest.tree);
    if (image.error != zarn::FunStdWriteError::none)
        return fail(zarn::FunStd_writeErrorText(image));

    // Written beside the target and renamed over it, so that a reader never
    // sees half a database.
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.bytes.data()),
                  static_cast<std::streamsize>(image.bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return fail("cannot write " + temporary.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fail("cannot replace " + output.string());
    }
    return 0;
}
