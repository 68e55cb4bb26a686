// The defaults file default.xzarn: read once at start into the default
// settings, the printer, the flags and the history; written at quit into the
// current directory with the settings of the project open then.
#include <Xm/ToggleBG.h>

#include <cstdio>

#include "core/resolution.h"
#include "xgui/core/switches.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

constexpr const char* kDefaultsFile = "default.xzarn";
constexpr const char* kBuiltInProfile = "$ZARN/fun.std/Generic/f77";

void setToggle(Widget toggle, bool state) {
    if (toggle != nullptr) XmToggleButtonGadgetSetState(toggle, state ? True : False, False);
}

// Runs fn with the busy cursor on; nested brackets are free.
template <typename Fn>
void busy(Application& app, Fn fn) {
    Set_Busy_Cursor(app, true);
    fn();
    Set_Busy_Cursor(app, false);
}

// Selects the record's standard profile, falling back to the defaults'
// and then to the built-in one.
void checkProfile(Application& app, Settings& record) {
    if (!Set_Profile(app, Expand_Install_Variable(record.stdProf, app.installDir))) {
        if (record.stdProf == app.defaults.stdProf) app.defaults.stdProf = kBuiltInProfile;
        record.stdProf = app.defaults.stdProf;
        if (!Set_Profile(app, Expand_Install_Variable(record.stdProf, app.installDir)))
            (void)Show_Message(app, Msg::InstallationProblem, "Can't access even default profile!");
    }
}

}  // namespace

void Read_Settings(Application& app, const std::string& path, Settings& record) {
    readProjectSettings(app.ini, path, app.defaults, record);
    checkProfile(app, record);
}

bool Read_Defaults(Application& app) {
    const ResolvedDefaults resolved = resolveGuiDefaults(app.ini, "", app.programName, std::getenv("ZARN"));
    for (const SearchNote& note : resolved.notes)
        (void)Show_Message(app, Msg::DefaultsRefused, note.path.c_str(), note.why.c_str());
    if (!resolved.path) return false;
    const std::string& path = *resolved.path;
    Show_Stage_Name(app, kLoadingDefaults);
    Flush_Display(app);
    busy(app, [&] {
        app.defaultsPath = path;
        // Only a file that was there was read; the place the defaults will be
        // written to at quit is named as what it is.
        if (resolved.read)
            std::fprintf(stderr, "Read defaults from %s\n", path.c_str());
        else
            std::fprintf(stderr, "No defaults file %s: the built-in defaults are used\n", path.c_str());
        app.defaults = resolved.settings;
        checkProfile(app, app.defaults);
        app.project.settings = app.defaults;
        app.project.time.clear();
        app.project.variants[0].wasCompiled = false;
        app.project.title = "Empty project";
        app.printer = resolved.printer;
        Flush_Display(app);

        const int number = app.ini.Get_Ini_Int(path, "Projects", "number", 0);
        std::vector<std::string> history;
        for (int i = 0; i < number && history.size() < History::kSlots; ++i) {
            std::string entry = app.ini.Get_Ini_String(path, "Projects", "Project" + std::to_string(i), "");
            // A slot the file names but leaves empty opens nothing: it is not shown.
            if (!entry.empty()) history.push_back(std::move(entry));
        }
        app.history.assign(std::move(history));
        app.autoload = app.ini.Get_Ini_Int(path, "Config", "autoload", 0) != 0;
        app.ide = app.ini.Get_Ini_Int(path, "Config", "ide", 1) != 0;
        setToggle(app.autoloadToggle, app.autoload);
        setToggle(app.ideToggle, app.ide);

        Show_Info_Bar(app);
        Show_Project_Settings(app);  // the project settings are the defaults just read
        Update_History_Menu(app);
        Read_View_Settings(app, path);
        Read_Log_Settings(app, path);
        Update_Title(app);
        if (app.autoload && !app.history.entries().empty()) (void)Open_Project(app, app.history.entries().front());
    });
    return true;
}

void Write_Defaults(Application& app) {
    Show_Stage_Name(app, kSavingDefaults);
    Flush_Display(app);
    busy(app, [&] {
        IniStore& ini = app.ini;
        Write_Settings(ini, kDefaultsFile, app.project.settings);
        ini.Set_Ini_String(kDefaultsFile, "Config", "printer", app.printer);
        ini.Set_Ini_Int(kDefaultsFile, "Config", "autoload", app.autoload ? 1 : 0);
        ini.Set_Ini_Int(kDefaultsFile, "Config", "ide", app.ide ? 1 : 0);
        const auto& entries = app.history.entries();
        ini.Set_Ini_Int(kDefaultsFile, "Projects", "number", static_cast<int>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            ini.Set_Ini_String(kDefaultsFile, "Projects", "Project" + std::to_string(i), entries[i]);
        Write_Log_Settings(app, kDefaultsFile);
        // A defaults file that cannot be written is passed over: quitting must not stop on it.
        (void)ini.Write_Ini_File(kDefaultsFile);
    });
}

void Read_Tools_Config(Application& app, const std::string& triplet) {
    applyProfileTools(app.ini, app.installDir, triplet, app.project.settings, app.defaults);
    Fill_Options_Dialog(app);
}

void Save_View_Defaults(Application& app) {
    Show_Stage_Name(app, kSavingDefaults);
    Flush_Display(app);
    busy(app, [&] { Write_View_Settings(app, kDefaultsFile); });
}

}  // namespace zarn::xgui
