// The GUI's side of the stage requests: what each make action asks of a
// stage, handed to the builders of the stage table shared with the driver.
#include "xgui/core/switches.h"

#include "core/runtime_copy.h"

namespace zarn::xgui {

StageRequest Stage_Request(const SwitchContext& context, Stage stage) {
    StageRequest request;
    request.installDir = context.installDir;
    request.plainFiles = plainFilesFor(context.settings, context.settings.databaseDir);
    request.ide = context.ide;
    request.projectList = context.projectList;
    switch (stage) {
        case Stage::parallelAnalysis:
            // Every analysis prepares the pragma copies, so that a later
            // pragma action needs only the generator.
            request.pragmaCopy = "-pioef";
            break;
        case Stage::scheduling: request.analyseOnly = context.infoOnly; break;
        case Stage::sourcesGeneration:
            request.draft = context.draft;
            request.analyseOnly = context.infoOnly;
            if (context.pragma) request.pragmaCopy = "-pioef";
            break;
        default: break;
    }
    return request;
}

void Stage_Switches(const SwitchContext& context, Stage stage, Switches& out) {
    const Switches words = stageRow(stage).switches(context.settings, Stage_Request(context, stage));
    out.insert(out.end(), words.begin(), words.end());
}

int Stages_Kept(const Settings& before, const Settings& after, const std::string& installDir) {
    struct Action {
        bool infoOnly, pragma;
    };
    for (const StageRow& row : kStageTable) {
        // The GUI never runs the information row: its number stands for the
        // analysis that the information action completes.
        if (row.stage == Stage::collectingInformation) continue;
        for (const Action action : {Action{false, false}, Action{true, false}, Action{false, true}}) {
            Switches was;
            Switches now;
            Stage_Switches(SwitchContext{before, installDir, true, action.infoOnly, action.pragma}, row.stage, was);
            Stage_Switches(SwitchContext{after, installDir, true, action.infoOnly, action.pragma}, row.stage, now);
            if (was != now) return row.stageFileNumber - 1;
        }
    }
    return kCompletedBuild;
}

void San_Switches(const SwitchContext& context, Switches& out) { Stage_Switches(context, Stage::syntaxAnalysis, out); }
void Dan_Switches(const SwitchContext& context, Switches& out) { Stage_Switches(context, Stage::dataAnalysis, out); }
void Pan_Switches(const SwitchContext& context, Switches& out) {
    Stage_Switches(context, Stage::parallelAnalysis, out);
}
void Tan_Switches(const SwitchContext& context, Switches& out) { Stage_Switches(context, Stage::scheduling, out); }
void Gen_Switches(const SwitchContext& context, Switches& out) {
    Stage_Switches(context, Stage::sourcesGeneration, out);
}
void Mak_Switches(const SwitchContext& context, Switches& out) {
    Stage_Switches(context, Stage::makefileGeneration, out);
}

std::string Profile_Triplet(std::string_view profilePath) { return profileTriplet(profilePath); }

}  // namespace zarn::xgui
