// The call-tree graph without X: which nodes the tree holds for the loaded
// program under the graph's three filters, how thick the line into each is,
// which markers it carries, the texts of its label and figures menu, and the
// threshold search that keeps the tree of a large program small. The window
// (call_graph_window.cpp) turns the plan into widgets, one per planned node,
// so the number of widgets is known before the first is made.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "xgui/browse/filters.h"

namespace zarn {
struct Obj;
}  // namespace zarn

namespace zarn::xgui {

class Model;

// The graph's filter records, saved as [GraphModules], [GraphLevels] and
// [GraphStatements].
struct GraphFilters {
    ModuleFilter modules;
    LevelFilter levels;
    StatementFilter statements;
};

// From this many instructions on, the threshold search raises the graph's
// time filters.
inline constexpr std::size_t kGraphInstructionLimit = 500;

// The outcome of the threshold search: the instructions counted (called
// modules are not followed) and the threshold in tenths of a percent of the
// program's time, 0 when the program is small enough to be drawn whole.
struct GraphThreshold {
    std::size_t count = 0;
    int threshold = 0;
};
GraphThreshold Graph_Threshold(Model& model);
// The threshold for count instructions of which buckets[b] weigh b tenths
// of a percent (b from 0 to 99): the lowest that leaves fewer than the
// limit, 101 when even 10 percent does not; 0 below the limit.
int Graph_Threshold_Of(std::size_t count, const std::array<std::size_t, 100>& buckets);
// Raises the three time filters to the threshold (a user's higher value
// stays) and turns them on; with no threshold only the minimum goes back to 0.
void Apply_Graph_Threshold(GraphFilters& filters, const GraphThreshold& found);
// The warning a raised threshold gives, with its line break.
std::string Graph_Warning_Text(int threshold);

// The line into a node: contexts 0 to 10 draw 1 to 11 pixels wide, in
// proportion to the node's share of the program's time; the green context
// marks a node that claims more time than the whole program. A program
// without time draws every line 1 pixel wide.
inline constexpr int kEdgeContexts = 11;
inline constexpr int kGreenEdge = kEdgeContexts;
int Edge_Context(double seq, double programSeq);

// How many efficiency balls an item of time u and gain v gets for N
// processors: 0 without a gain, else 1 to 4 as its class rises from low to
// extra high.
int Efficiency_Balls(double gain, double seq, int numProcs);

enum class GraphNodeKind { Module, Level, Statement };
enum class MarkerColour { Absent, Red, Blue };

// One node of the tree, in the order the nodes are made: a parent always
// comes before its children, and siblings keep the model's order.
struct GraphNode {
    GraphNodeKind kind = GraphNodeKind::Module;
    Obj* item = nullptr;
    int parent = -1;  // index of the parent node; -1 for a module's own tree
    int edge = -1;    // the line's context; -1 for a root, which has no line
    MarkerColour leftArrow = MarkerColour::Absent;
    MarkerColour rightArrow = MarkerColour::Absent;
    int balls = 0;
    MarkerColour ballColour = MarkerColour::Absent;
    std::string label;

    // A called module: a leaf under the statement that calls it.
    bool calledModule() const { return kind == GraphNodeKind::Module && parent >= 0; }
};

// Every node of the loaded program the filters let through: a root per
// module in list order, under it its levels (or, for a module of one level,
// that level's statements directly), under a statement the modules it calls
// as leaves and its nested levels. A hidden level or statement hands its
// children to its own parent; a hidden module takes its tree with it. The
// plan grows with the program's size: a module called from many places is
// a leaf at each call, never a copy of its tree.
std::vector<GraphNode> Plan_Graph(Model& model, const GraphFilters& filters);

// What the figures menu of a node shows: its title and, under a separator,
// its lines.
struct GraphFigures {
    std::string title;
    std::vector<std::string> lines;
};
GraphFigures Graph_Node_Figures(Model& model, const GraphNode& node);

}  // namespace zarn::xgui
