// The GUI's six stage switch builders over the ones it shares with the driver.
#include "xgui/core/switches.h"

namespace zarn::xgui {
namespace {

StageRequest requestOf(const SwitchContext& context) {
    StageRequest request;
    request.installDir = context.installDir;
    request.plainFiles = context.skipDava;
    request.ide = context.ide;
    request.projectList = context.projectList;
    return request;
}

void append(Switches& out, const Switches& words) { out.insert(out.end(), words.begin(), words.end()); }

}  // namespace

void San_Switches(SwitchContext& context, Switches& out) {
    context.skipDava = !context.settings.useDava;
    append(out, syntaxAnalysisSwitches(context.settings, requestOf(context)));
}

void Dan_Switches(const SwitchContext& context, Switches& out) {
    append(out, dataAnalysisSwitches(context.settings, requestOf(context)));
}

void Pan_Switches(const SwitchContext& context, Switches& out) {
    StageRequest request = requestOf(context);
    // Every analysis prepares the pragma copies, so that a later pragma
    // action needs only the generator.
    request.pragmaCopy = "-pioef";
    append(out, parallelAnalysisSwitches(context.settings, request));
}

void Tan_Switches(const SwitchContext& context, Switches& out) {
    StageRequest request = requestOf(context);
    request.analyseOnly = context.infoOnly;
    append(out, schedulingSwitches(context.settings, request));
}

void Gen_Switches(const SwitchContext& context, Switches& out) {
    StageRequest request = requestOf(context);
    request.draft = context.draft;
    request.analyseOnly = context.infoOnly;
    if (context.pragma) request.pragmaCopy = "-pioef";
    append(out, sourcesGenerationSwitches(context.settings, request));
}

void Mak_Switches(const SwitchContext& context, Switches& out) {
    append(out, makefileGenerationSwitches(context.settings, requestOf(context)));
}

std::string Profile_Triplet(std::string_view profilePath) {
    const std::string_view marker = "fun.std/";
    const std::size_t at = profilePath.find(marker);
    if (at == std::string_view::npos) return {};
    return std::string(profilePath.substr(at + marker.size()));
}

}  // namespace zarn::xgui
