// The switches every stage program is started with from the GUI: the
// builders shared with the driver (core/switches.h), given the
// project settings and what the make action asks of each stage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "core/stage_table.h"
#include "core/switches.h"

namespace zarn::xgui {

// What the builders read besides the settings.
struct SwitchContext {
    const Settings& settings;
    std::string installDir;  // empty, or ending in "/"
    bool ide = true;         // progress display on
    bool infoOnly = false;   // the information-only action
    bool pragma = false;     // the pragma action
    bool draft = false;
    // The project list the stage reads its sources from (zarn.san, zarn.dan
    // and zarn.pan), or empty; "&" + it leads the stage's switches.
    std::string projectList{};
};

// What the make action asks of `stage` (the GUI's side of the request; the
// file form comes from the database in settings.databaseDir, plainFilesFor).
StageRequest Stage_Request(const SwitchContext& context, Stage stage);
// Appends the switches of `stage` to `out`: its row's builder in the stage
// table shared with the driver, given Stage_Request.
void Stage_Switches(const SwitchContext& context, Stage stage, Switches& out);

// The stage file's number of the last stage whose switches `before` and
// `after` give alike in every make action: a database built with `before`
// holds the results of `after` up to that stage, and the stages after it
// must run again (a changed processor count: from the parallel analysis; a
// changed method: from the scheduler; a changed profile: from the first).
// kCompletedBuild when no stage's switches differ.
int Stages_Kept(const Settings& before, const Settings& after, const std::string& installDir);

// Each appends the stage's switches to `out` (Stage_Switches of that stage).
void San_Switches(const SwitchContext& context, Switches& out);
void Dan_Switches(const SwitchContext& context, Switches& out);
void Pan_Switches(const SwitchContext& context, Switches& out);
void Tan_Switches(const SwitchContext& context, Switches& out);
void Gen_Switches(const SwitchContext& context, Switches& out);
void Mak_Switches(const SwitchContext& context, Switches& out);

// What follows "fun.std/" in a profile path; empty when there is no "fun.std"
// or nothing follows it.
std::string Profile_Triplet(std::string_view profilePath);

}  // namespace zarn::xgui
