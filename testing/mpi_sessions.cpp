// Linked into every test program by itself (not through zarn_testing, whose
// unreferenced objects the linker would drop): before the tests start, the
// process gets a temporary base of its own for the MPI launcher's session
// directories, which every program it starts inherits.
//
// Open MPI's launcher makes a session directory named after the host and the
// account below its temporary base when a job starts and removes it when the
// job ends; two jobs of one account starting at once can both find it
// missing, and the slower one ends with "File exists" before the program
// runs. The suite starts many jobs at once; a base per test process keeps
// them apart. A base already set in the environment is left as it is.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateMpiSessions {
public:
    PrivateMpiSessions() {
        constexpr const char* kBase = "OMPI_MCA_orte_tmpdir_base";
        if (std::getenv(kBase) != nullptr) return;
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "zarn_mpi_XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr) return;
        // Open to every account as /tmp is: a test's child may run its job
        // under another account, whose session directory goes here too.
        if (chmod(pattern.c_str(), 01777) != 0 || setenv(kBase, pattern.c_str(), 1) != 0) {
            std::filesystem::remove(pattern, error);
            return;
        }
        base_ = pattern;
        owner_ = getpid();
    }
    ~PrivateMpiSessions() {
        // A forked child that exits through here leaves the base to the test.
        if (base_.empty() || getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    PrivateMpiSessions(const PrivateMpiSessions&) = delete;
    PrivateMpiSessions& operator=(const PrivateMpiSessions&) = delete;

private:
    std::string base_;
    pid_t owner_ = 0;
};

const PrivateMpiSessions sessions;

}  // namespace
