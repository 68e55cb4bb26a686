// zarn.mak from start to end: options, project lists, the check that no two
// projects build one target, and the Makefile.
#include "base/berror.h"
#include "nmaker/nmaker.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"

namespace zarn::nmaker {

int runNmaker(int argc, char** argv) {
    name_of_me = program_number::reports;
    // A Makefile past the file-size limit is a failed write, told with its
    // reason, not a process killed half way.
    os_report_file_size_limit_as_error();
    dava_use = 0;
    registerMessages();
    Nmaker nm;
    if (argc > 0) {
        std::string program = argv[0];
        std::size_t slash = program.rfind('/');
        nm.settings.programName = slash == std::string::npos ? program : program.substr(slash + 1);
    }
    switch (readOptions(nm, std::vector<std::string>(argv + 1, argv + argc))) {
        case Request::usage: std::fputs(usageText(nm).c_str(), stdout); return 0;
        case Request::messageList: berrorMessageList(); return 0;
        case Request::run: break;
    }
    for (auto& project : nm.env.projects) readProject(nm, *project);
    for (std::size_t i = 0; i < nm.env.projects.size(); ++i)
        for (std::size_t j = i + 1; j < nm.env.projects.size(); ++j)
            if (nm.env.projects[i]->target == nm.env.projects[j]->target)
                berror(NmSameTargets, nm.env.projects[i]->path.c_str(), nm.env.projects[j]->path.c_str());
    writeMakefile(nm);
    return 0;
}

}  // namespace zarn::nmaker
