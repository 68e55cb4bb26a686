// The call-tree graph's plan: the threshold search, the nodes with their
// lines, markers and labels, and the figures of a node. No X here.
#include "xgui/browse/call_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "flow/lpf/lb.h"
#include "flow/lpf/nodes.h"
#include "xgui/browse/model.h"
#include "xgui/browse/rows.h"

namespace zarn::xgui {
namespace {

// Flattens the loaded model into a list of graph nodes and works out the figures drawn with them.
// Graph_Threshold counts statements and sorts the light ones by weight, and Apply_Graph_Threshold
// writes the result into the filters, which must happen before Plan_Graph reads them. The planner
// then walks modules, levels and statements from a stack, asks the filters about the items it
// visits and links nodes by their index in the list. Graph_Node_Figures later reads a planned
// node's item again, so the model must still be loaded then.
std::string format(const char* pattern, auto... values) {
    char text[160];
    // Longer text is cut to 159 characters and its terminator.
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Whatever is neither a module nor a level is cast to a statement, so no other kind of object may
// be passed in.
double seqOf(const Obj* item) {
    switch (item->isA) {
        case ModClass:
            return DynMod_seqTime(static_cast<const Mod*>(item));
        case LevClass:
            return DynLev_seqTime(static_cast<const Lev*>(item));
        default:
            return DynIns_seqTime(static_cast<const Ins*>(item));
    }
}

double gainOf(const Obj* item) {
    switch (item->isA) {
        case ModClass:
            return DynMod_gain(static_cast<const Mod*>(item));
        case LevClass:
            return DynLev_gain(static_cast<const Lev*>(item));
        default:
            return DynIns_gain(static_cast<const Ins*>(item));
    }
}

bool isLoop(const Ins* ins) {
    const int type = DynIns_savedType(ins);
    return type == InsType_seqDo || type == InsType_parDo;
}

// The arrows and balls of a node.
void addMarkers(Model& model, GraphNode& node) {
    const Obj* item = node.item;
    // The Wrk flag is tested first, so an item with both flags gets a red arrow.
    if (Node_Is_Flag(item, LBFlag_isWrkUpper)) node.leftArrow = MarkerColour::Red;
    else if (Node_Is_Flag(item, LBFlag_isEffUpper)) node.leftArrow = MarkerColour::Blue;
    if (Node_Is_Flag(item, LBFlag_isWrkLower)) node.rightArrow = MarkerColour::Red;
    else if (Node_Is_Flag(item, LBFlag_isEffLower)) node.rightArrow = MarkerColour::Blue;

    const double seq = seqOf(item);
    const int procs = DynProg_numProcs(model);
    double gain = gainOf(item);
    MarkerColour colour = MarkerColour::Red;
    if (node.kind == GraphNodeKind::Statement) {
        const auto* ins = static_cast<const Ins*>(item);
        // Statements other than loops leave here with their arrows but no balls.
        if (!isLoop(ins)) return;
        // A loop without an actual gain is rated by the gain it would have if parallel, and blue
        // balls tell the two cases apart. Modules and levels use only their actual gain.
        if (!(gain > 0)) {
            gain = DynIns_gainIfPar(ins);
            colour = MarkerColour::Blue;
        }
    }
    node.balls = Efficiency_Balls(gain, seq, procs);
    if (node.balls > 0) node.ballColour = colour;
}

std::string statementKind(const Ins* ins) {
    // These three user types take precedence over the saved type, which names the other
    // statements.
    switch (DynIns_utype(ins)) {
        case InsUType_userSeqDo:
            return "UserSeqDo";
        case InsUType_block:
            return "UserBlock";
        case InsUType_userParDo:
            return "UserParDo";
        default:
            return Statement_Kind(DynIns_savedType(ins));
    }
}

std::string levelLines(Model& model, const Lev* lev) {
    return format("(%d-%d)", DynPrj_oriLine(model, DynLev_start(lev)), DynPrj_oriLine(model, DynLev_end(lev)));
}

std::string nodeLabel(Model& model, const GraphNode& node) {
    switch (node.kind) {
        case GraphNodeKind::Module:
            return DynMod_name(model, static_cast<const Mod*>(node.item));
        case GraphNodeKind::Level:
            return levelLines(model, static_cast<const Lev*>(node.item));
        case GraphNodeKind::Statement:
            break;
    }
    // The module and level cases have returned by now, so the item is a statement.
    const auto* ins = static_cast<const Ins*>(node.item);
    return format("%s (%d-%d)", statementKind(ins).c_str(), DynPrj_oriLine(model, DynIns_start(ins)),
                  DynPrj_oriLine(model, DynIns_end(model, ins)));
}

// The walk that makes the plan. Each step is one call of the recursive
// description (a module, a level or a statement with the node it hangs
// under); an explicit stack keeps a deeply nested model off the C++ stack,
// and children are pushed last first so that the nodes come out in the
// model's order.
class Planner {
public:
    Planner(Model& model, const GraphFilters& filters)
        : model_(model), filters_(filters), programSeq_(DynProg_seqTime(model)) {}

    std::vector<GraphNode> run() {
        // Modules are pushed in reverse so that the first in the list is popped first.
        for (auto it = model_.modules.rbegin(); it != model_.modules.rend(); ++it)
            stack_.push_back(Step{GraphNodeKind::Module, *it, -1, -1});
        while (!stack_.empty()) {
            // The step is copied before the pop because handling it pushes onto the same stack.
            const Step step = stack_.back();
            stack_.pop_back();
            switch (step.kind) {
                case GraphNodeKind::Module:
                    module(step);
                    break;
                case GraphNodeKind::Level:
                    level(step);
                    break;
                case GraphNodeKind::Statement:
                    statement(step);
                    break;
            }
        }
        return std::move(nodes_);
    }

private:
    // One pending visit. `parent` is the index of a node already in the list, or -1 for a module's
    // own tree.
    struct Step {
        GraphNodeKind kind;
        Obj* item;
        int parent;
        int edge;  // a called module's: the context of the statement that calls it
    };

    // Appends a node and returns its index, which its children take as their parent. Indices are
    // stored instead of pointers because the list may move as it grows.
    int add(GraphNodeKind kind, Obj* item, int parent, int edge) {
        GraphNode node;
        node.kind = kind;
        node.item = item;
        node.parent = parent;
        node.edge = parent >= 0 ? edge : -1;
        // The markers and label are worked out from the kind and item, so both must be set first.
        addMarkers(model_, node);
        node.label = nodeLabel(model_, node);
        nodes_.push_back(std::move(node));
        return static_cast<int>(nodes_.size()) - 1;
    }

    // The levels below a module or a statement: one level is left out and
    // its statements go straight under the node.
    void levels(const std::vector<Lev*>& levs, int parent, std::vector<Step>& children) {
        // A sole level is never put to the level filter. One level of three statements gives three
        // statement steps; two levels give two level steps, and no levels give none.
        if (levs.size() == 1) {
            for (Ins* ins : DynLev_inss(levs.front()))
                children.push_back(Step{GraphNodeKind::Statement, ins, parent, -1});
            return;
        }
        for (Lev* lev : levs) children.push_back(Step{GraphNodeKind::Level, lev, parent, -1});
    }

    // Reversed, the first child ends on top, and its whole subtree is planned before its next
    // sibling.
    void push(std::vector<Step>& children) { stack_.insert(stack_.end(), children.rbegin(), children.rend()); }

    void module(const Step& step) {
        auto* mod = static_cast<Mod*>(step.item);
        if (Filter_Module(model_, mod, filters_.modules)) return;
        const int node = add(GraphNodeKind::Module, mod, step.parent, step.edge);
        // A called module stops here as a leaf, which also keeps modules that call each other from
        // making the walk endless.
        if (step.parent >= 0) return;
        std::vector<Step> children;
        levels(DynMod_levs(mod), node, children);
        push(children);
    }

    void level(const Step& step) {
        auto* lev = static_cast<Lev*>(step.item);
        const int edge = Edge_Context(DynLev_seqTime(lev), programSeq_);
        // `under` is the node the children hang from: the level's own if it is shown, otherwise
        // the parent it was given.
        int under = step.parent;
        if (!Filter_Level(model_, lev, filters_.levels)) under = add(GraphNodeKind::Level, lev, step.parent, edge);
        std::vector<Step> children;
        // The edge is left at -1 because statement() works out its own from the statement's time.
        for (Ins* ins : DynLev_inss(lev)) children.push_back(Step{GraphNodeKind::Statement, ins, under, -1});
        push(children);
    }

    void statement(const Step& step) {
        auto* ins = static_cast<Ins*>(step.item);
        const int edge = Edge_Context(DynIns_seqTime(ins), programSeq_);
        int under = step.parent;
        if (!Filter_Statement(model_, ins, filters_.statements))
            under = add(GraphNodeKind::Statement, ins, step.parent, edge);
        std::vector<Step> children;
        // A called module's line is as thick as its calling statement's, whatever the module's own
        // time. Calls are queued before nested levels and so come first among the children.
        for (Mod* called : DynIns_calls(ins)) children.push_back(Step{GraphNodeKind::Module, called, under, edge});
        levels(DynIns_levs(ins), under, children);
        push(children);
    }

    Model& model_;
    const GraphFilters& filters_;
    const double programSeq_;
    std::vector<Step> stack_;
    std::vector<GraphNode> nodes_;
};

}  // namespace

GraphThreshold Graph_Threshold(Model& model) {
    GraphThreshold found;
    const double programSeq = DynProg_seqTime(model);
    std::array<std::size_t, 100> buckets{};
    std::vector<Lev*> pending;
    for (Mod* mod : model.modules) {
        for (Lev* lev : DynMod_levs(mod)) pending.push_back(lev);
        while (!pending.empty()) {
            Lev* lev = pending.back();
            pending.pop_back();
            for (Ins* ins : DynLev_inss(lev)) {
                // Counted before weighing, so statements of 10 percent or more are in the total
                // although no bucket holds them.
                ++found.count;
                // The weight in tenths of a percent; a program without time
                // has none to sort by.
                if (programSeq > 0) {
                    // A statement of 3 in a program of 200 gives 3 * 1000 / 200 = 15, which is 1.5
                    // percent and goes to bucket 15.
                    const double weight = std::trunc(DynIns_seqTime(ins) * 1000.0 / programSeq);
                    if (weight >= 0 && weight < 100) ++buckets[static_cast<std::size_t>(weight)];
                }
                for (Lev* nested : DynIns_levs(ins)) pending.push_back(nested);
            }
        }
    }
    // Without time no threshold hides anything, so none is raised.
    if (programSeq > 0) found.threshold = Graph_Threshold_Of(found.count, buckets);
    return found;
}

// Removes buckets from the lightest up until fewer than the limit are left. With 700 statements,
// 150 in bucket 0 and 80 in bucket 1, the rest falls to 550 and then 470, so the result is 2.
int Graph_Threshold_Of(std::size_t count, const std::array<std::size_t, 100>& buckets) {
    if (count < kGraphInstructionLimit) return 0;
    std::size_t left = count;
    int bucket = 0;
    for (; bucket < 100; ++bucket) {
        // The minimum keeps the unsigned count from wrapping below zero if the buckets hold more
        // than `count`.
        left -= std::min(left, buckets[static_cast<std::size_t>(bucket)]);
        if (left < kGraphInstructionLimit) break;
    }
    // One more than the last bucket removed, so that its statements fall below the threshold. If
    // the loop runs out, bucket is 100 and the result 101.
    return bucket + 1;
}

void Apply_Graph_Threshold(GraphFilters& filters, const GraphThreshold& found) {
    for (TimeFilter* time : {&filters.modules.time, &filters.levels.time, &filters.statements.time}) {
        // The minimum is written even when it is 0, which clears one left by an earlier, larger
        // program.
        time->minimum = found.threshold;
        if (found.threshold == 0) continue;
        // With a threshold of 12, a user's 30 stays and a 5 becomes 12.
        time->percent = std::max(time->percent, found.threshold);
        time->enable = true;
    }
}

std::string Graph_Warning_Text(int threshold) {
    // The threshold is in tenths of a percent, so 15 is shown as 1.5%.
    return format("Modules, levels, statements which take less than %.1f%% \nof program time are removed from tree!",
                  threshold / 10.0);
}

int Edge_Context(double seq, double programSeq) {
    if (seq > programSeq) return kGreenEdge;
    if (!(programSeq > 0)) return 0;
    // A node of 30 in a program of 200 gives 1.5, cut to context 1. One that takes the whole time
    // gives 10, the last of the proportional contexts.
    const double width = std::trunc(seq * 10.0 / programSeq);
    return width >= 0 && width < kEdgeContexts ? static_cast<int>(width) : 0;
}

// Compares the speed-up seq / par with ln N, the square root of N and N / ln N. For 16 processors
// these are about 2.77, 4 and 5.77, so a time of 100 with a gain of 80 has a speed-up of 5 and
// gets 3 balls.
int Efficiency_Balls(double gain, double seq, int numProcs) {
    if (!(gain > 0)) return 0;
    const double n = numProcs;
    const double ln = Natural_Log(n);
    const double par = seq - gain;
    int balls = 1;
    // The tests multiply by the parallel time instead of dividing by it, so a parallel time of 0
    // needs no special case.
    if (seq > ln * par) ++balls;
    // Each further ball requires the one before it, so the count stops at the first bound not
    // passed.
    if (balls == 2 && seq > std::sqrt(n) * par) ++balls;
    if (balls == 3 && ln * seq > par * n) ++balls;
    return balls;
}

// The planner keeps only references to the model and filters, which is enough because it is gone
// when this call returns.
std::vector<GraphNode> Plan_Graph(Model& model, const GraphFilters& filters) { return Planner(model, filters).run(); }

GraphFigures Graph_Node_Figures(Model& model, const GraphNode& node) {
    GraphFigures figures;
    figures.title = node.label;
    const Obj* item = node.item;
    const double programSeq = DynProg_seqTime(model);
    const double seq = seqOf(item);
    const double gain = gainOf(item);
    auto& lines = figures.lines;
    if (node.kind == GraphNodeKind::Module) {
        lines.push_back(std::string("Weight : ") + Percent_Text(Percent(seq, programSeq)));
        lines.push_back(format("Speed-up: %.2f", Speedup(seq, gain)));
        lines.push_back(std::string("Gain    : ") + Percent_Text(Percent(gain, programSeq)));
        return figures;
    }
    lines.push_back(std::string("Weight         : ") + Percent_Text(Percent(seq, programSeq)));
    // A level counts as gaining by its speed-up, a statement by its gain. Only then are the actual
    // figures shown.
    const bool gains = node.kind == GraphNodeKind::Level ? Speedup(seq, gain) > 1 : gain > 0;
    if (gains) {
        const char* speedup = node.kind == GraphNodeKind::Level ? "Speed-up : %.2f,  %u parts"
                                                                : "Speed-up       : %.2f,  %u parts";
        lines.push_back(format(speedup, Speedup(seq, gain), Node_Parts(item)));
        lines.push_back(std::string("Gain : ") + Percent_Text(Percent(gain, programSeq)));
    } else if (node.kind == GraphNodeKind::Level || isLoop(static_cast<const Ins*>(item))) {
        // Levels and loops without a gain show what running in parallel would bring; other
        // statements without one show their weight alone.
        const double ifPar = Node_Gain_If_Par(item);
        lines.push_back(format("Speed-up if par: %.2f,  %u parts", Speedup(seq, ifPar), Node_Parts_If_Par(item)));
        lines.push_back(std::string("Gain if par: ") + Percent_Text(Percent(ifPar, programSeq)));
    }
    return figures;
}

}  // namespace zarn::xgui
