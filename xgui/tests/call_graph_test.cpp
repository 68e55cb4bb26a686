// The call-tree graph under a private X server, over databases the installed
// driver makes of real Fortran: a program of a dozen modules drawn node for
// node, the node menus and the browsers they open, a program above the
// threshold, a chain of diamonds that stays linear, and the graph's settings
// across a restart. The threshold search and the marker rules on tables.
#include "xgui/tests/support/x_harness.h"

#include <X11/Xaw/Tree.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "flow/lpf/nodes.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "xgui/browse/browse.h"
#include "xgui/browse/call_graph.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/standins.h"
#include "xgui/tests/support/sample_database.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;

// --- Programs --------------------------------------------------------------------

// A program whose subroutines each hold many small DO loops: well over the
// instruction limit, most of them weighing next to nothing.
std::string manyLoops(int modules, int loopsPerModule) {
    std::string text = "      PROGRAM MANY\n      DOUBLE PRECISION A(100)\n      COMMON /W/ A\n      INTEGER K\n";
    text += "      DO 10 K = 1, 200\n";
    for (int m = 1; m <= modules; ++m) text += "         CALL W" + std::to_string(m) + "\n";
    text += "   10 CONTINUE\n      END\n";
    for (int m = 1; m <= modules; ++m) {
        text += "      SUBROUTINE W" + std::to_string(m) + "\n      DOUBLE PRECISION A(100)\n      COMMON /W/ A\n";
        text += "      INTEGER I\n";
        for (int l = 1; l <= loopsPerModule; ++l) {
            const std::string label = std::to_string(10 * l);
            // The first loop of each module is long, so the weights differ.
            const std::string trips = l == 1 ? std::to_string(10 * m) : "2";
            text += "      DO " + label + " I = 1, " + trips + "\n";
            text += "         A(I) = A(I) + " + std::to_string(l) + ".0D0\n";
            text += "  " + std::string(3 - std::min<std::size_t>(3, label.size()), ' ') + label + " CONTINUE\n";
        }
        text += "      END\n";
    }
    return text;
}

// D0 calls A1 and B1, which both call D1, which calls A2 and B2, and so on:
// 2^depth call paths through 3 * depth + 2 modules; the last one holds a
// parallel loop.
std::string diamonds(int depth) {
    auto name = [](char kind, int i) { return std::string(1, kind) + std::to_string(i); };
    std::string text = "      PROGRAM CHAIN\n      DOUBLE PRECISION X\n      X = 1.0D0\n      CALL D0(X)\n";
    text += "      PRINT *, X\n      END\n";
    for (int i = 0; i <= depth; ++i) {
        text += "      SUBROUTINE " + name('D', i) + "(X)\n      DOUBLE PRECISION X\n";
        if (i < depth) {
            text += "      CALL " + name('A', i + 1) + "(X)\n      CALL " + name('B', i + 1) + "(X)\n";
        } else {
            text += "      DOUBLE PRECISION A(10000)\n      COMMON /C/ A\n      INTEGER I\n";
            text += "      DO 10 I = 1, 10000\n         A(I) = A(I) * X + I\n   10 CONTINUE\n";
        }
        text += "      END\n";
        if (i == depth) break;
        for (char kind : {'A', 'B'}) {
            text += "      SUBROUTINE " + name(kind, i + 1) + "(X)\n      DOUBLE PRECISION X\n";
            text += "      X = X + 1.0D0\n      CALL " + name('D', i + 1) + "(X)\n      END\n";
        }
    }
    return text;
}

enum class Program { Orbits, Many, Diamonds };

// Each program converted once per test process.
const SampleDatabase& database(Program which) {
    static std::map<Program, std::pair<std::unique_ptr<zarn::test::TempDir>, SampleDatabase>> made;
    auto& [dir, converted] = made[which];
    if (dir) return converted;
    dir = std::make_unique<zarn::test::TempDir>();
    const fs::path to = dir->path();
    std::vector<std::string> sources;
    switch (which) {
        case Program::Orbits: {
            const fs::path data = fs::path(ZARN_SOURCE_DIR) / "xgui/tests/data/orbits";
            for (const char* name : {"orbits.f", "forces.f", "report.f", "bodies.inc"})
                fs::copy_file(data / name, to / name);
            sources = {"orbits.f", "forces.f", "report.f"};
            break;
        }
        case Program::Many:
            zarn::test::writeText(to / "many.f", manyLoops(40, 14));
            sources = {"many.f"};
            break;
        case Program::Diamonds:
            zarn::test::writeText(to / "chain.f", diamonds(24));
            sources = {"chain.f"};
            break;
    }
    converted = convertProgram(dir->path(), sources);
    return converted;
}

// --- The window ------------------------------------------------------------------

class CallGraphTest : public XTest {
protected:
    void load(Program which) {
        if (!app_) openApp();
        Read_Database(*app_, database(which).command());
        pump(app_->appContext);
        ASSERT_TRUE(Is_Program_Loaded(*app_));
    }
    GraphWindow& graph() { return app_->browse->graph; }
    Model& model() { return *app_->browse->model; }

    // The View menu's item, as the user opens the window; within the
    // server's screen, so that a screenshot can read it.
    void openGraph() {
        activate(widgetAt(app_->topLevel, "*viewPullDown.graph"));
        XtVaSetValues(graph().shell, XmNwidth, 900, XmNheight, 700, nullptr);
        pump(app_->appContext);
    }

    std::vector<Widget> nodes() {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(graph().tree, XtNchildren, &children, XtNnumChildren, &count, nullptr);
        std::vector<Widget> frames;
        // The tree widget's own invisible root, which the modules hang from, is not a node.
        treeRoot_ = nullptr;
        for (Cardinal i = 0; i < count; ++i) {
            if (std::string(XtName(children[i])) == "root") treeRoot_ = children[i];
            else frames.push_back(children[i]);
        }
        return frames;
    }
    Widget treeRoot_ = nullptr;
    static Widget labelOfNode(Widget frame) {
        for (const char* name : {"rc.mlabel", "rc.llabel", "rc.ilabel"})
            if (Widget label = XtNameToWidget(frame, name)) return label;
        ADD_FAILURE() << "no label in " << XtName(frame);
        return nullptr;
    }
    static int lineWidth(Widget frame) {
        GC gc = nullptr;
        XtVaGetValues(frame, XtNtreeGC, &gc, nullptr);
        XGCValues values{};
        XGetGCValues(XtDisplay(frame), gc, GCLineWidth, &values);
        return values.line_width;
    }

    // The tree widget holds one frame per planned node, in the plan's order,
    // each under its planned parent with its label and line.
    void expectTreeMatchesPlan(const std::vector<GraphNode>& plan) {
        const std::vector<Widget> frames = nodes();
        ASSERT_EQ(frames.size(), plan.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            SCOPED_TRACE(plan[i].label);
            Widget parent = nullptr;
            XtVaGetValues(frames[i], XtNtreeParent, &parent, nullptr);
            if (plan[i].parent < 0) {
                EXPECT_EQ(parent, treeRoot_);
            } else {
                EXPECT_EQ(parent, frames[static_cast<std::size_t>(plan[i].parent)]);
                EXPECT_EQ(lineWidth(frames[i]), plan[i].edge == kGreenEdge ? 11 : plan[i].edge + 1);
            }
            EXPECT_EQ(labelOf(labelOfNode(frames[i])), plan[i].label);
            EXPECT_EQ(XtNameToWidget(frames[i], "rc.ball") != nullptr, plan[i].balls > 0);
        }
    }

    // Presses a mouse button on a node's label; the menu it posted, if any.
    Widget pressNode(Widget frame, unsigned button, const char* menuName) {
        Widget label = labelOfNode(frame);
        dispatchButton(label, button, 3, 3, true);
        Widget menu = XtNameToWidget(label, (std::string("*") + menuName).c_str());
        if (menu != nullptr) {
            menuGone_ = false;
            XtAddCallback(menu, XtNdestroyCallback, [](Widget, XtPointer gone, XtPointer) {
                *static_cast<bool*>(gone) = true;
            }, &menuGone_);
        }
        return menu;
    }
    // Pops the menu down as the toolkit does after a choice; it is gone then.
    void closeMenu(Widget menu) {
        if (!menuGone_) XtUnmanageChild(menu);
        pump(app_->appContext);
        EXPECT_TRUE(menuGone_);
    }
    bool menuGone_ = true;
};

std::vector<std::string> titlesOf(Widget menu) {
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::string> titles;
    for (Cardinal i = 0; i < count; ++i)
        if (std::string(XtName(children[i])) == "title") titles.push_back(labelOf(children[i]));
    return titles;
}

TEST_F(CallGraphTest, TheTreeOfADozenModulesIsDrawnNodeForNode) {
    openApp();
    openGraph();
    EXPECT_EQ(labelOf(graph().typeLabel), "Empty");
    EXPECT_TRUE(nodes().empty());
    load(Program::Orbits);
    Model& m = model();
    ASSERT_EQ(m.modules.size(), 13u);
    EXPECT_EQ(labelOf(graph().typeLabel), "Normal");
    EXPECT_EQ(graph().filters.statements.time.minimum, 0) << "a small program raises no threshold";
    EXPECT_FALSE(graph().pendingWarning);

    const std::vector<GraphNode> plan = Plan_Graph(m, graph().filters);
    expectTreeMatchesPlan(plan);
    // A root per module in the list's order, the main program first; PAIR
    // is a leaf under each of its two calls, its own tree drawn once.
    std::vector<std::string> roots;
    int pairLeaves = 0;
    for (const GraphNode& node : plan) {
        if (node.kind == GraphNodeKind::Module && node.parent < 0) roots.push_back(node.label);
        if (node.calledModule()) {
            EXPECT_EQ(plan[static_cast<std::size_t>(node.parent)].kind, GraphNodeKind::Statement);
            pairLeaves += node.label == "pair";
        }
    }
    ASSERT_EQ(roots.size(), 13u);
    EXPECT_EQ(roots.front(), "*main");
    EXPECT_EQ(pairLeaves, 2);
    // A module of one level has its statements straight under it.
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].kind != GraphNodeKind::Module || plan[i].parent >= 0) continue;
        const std::size_t levels = DynMod_levs(static_cast<Mod*>(plan[i].item)).size();
        for (const GraphNode& child : plan) {
            if (child.parent == static_cast<int>(i)) {
                EXPECT_EQ(child.kind, levels == 1 ? GraphNodeKind::Statement : GraphNodeKind::Level) << plan[i].label;
            }
        }
    }
    screenshot(graph().shell, "call-tree");

    // Unloading leaves an empty tree.
    Unload_Database(*app_);
    pump(app_->appContext);
    EXPECT_EQ(labelOf(graph().typeLabel), "Empty");
    EXPECT_TRUE(nodes().empty());
}

// The graph's canvas fills its window at every size: the view reaches the
// form's edges and the filter row, and what the screen shows at the view's
// far corners and just right of the tree, beyond the widest node, is the
// canvas. It ended where the
// widest node did, the scrolled window's grey beyond it.
TEST_F(CallGraphTest, TheCanvasFillsItsWindowAsTheWindowGrows) {
    load(Program::Orbits);
    openGraph();
    Widget clip = nullptr;
    XtVaGetValues(graph().scrolled, XmNclipWindow, &clip, nullptr);
    ASSERT_NE(clip, nullptr);
    Pixel canvas = 0;
    XtVaGetValues(graph().tree, XtNbackground, &canvas, nullptr);
    Widget row = widgetAt(graph().form, "rowcol");
    for (const auto& [width, height] : {std::pair{900, 700}, std::pair{1000, 760}, std::pair{700, 500}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XtVaSetValues(graph().shell, XmNwidth, width, XmNheight, height, nullptr);
        pump(app_->appContext);
        Dimension formWidth = 0, viewWidth = 0, viewHeight = 0, clipWidth = 0, clipHeight = 0, treeWidth = 0;
        Position viewX = 0, viewY = 0, rowY = 0;
        XtVaGetValues(graph().form, XmNwidth, &formWidth, nullptr);
        XtVaGetValues(graph().scrolled, XmNx, &viewX, XmNy, &viewY, XmNwidth, &viewWidth, XmNheight, &viewHeight,
                      nullptr);
        XtVaGetValues(row, XmNy, &rowY, nullptr);
        EXPECT_EQ(viewX, 0);
        EXPECT_EQ(viewX + viewWidth, formWidth) << "the view reaches the window's right edge";
        EXPECT_EQ(viewY + viewHeight, rowY) << "and the filter row";
        XtVaGetValues(clip, XmNwidth, &clipWidth, XmNheight, &clipHeight, nullptr);
        XtVaGetValues(graph().tree, XtNwidth, &treeWidth, nullptr);
        ASSERT_LT(treeWidth + 10, clipWidth) << "the nodes end before the view does";
        for (const auto& [x, y] : {std::pair{clipWidth - 2, 2}, std::pair{clipWidth - 2, clipHeight - 2},
                                   std::pair{treeWidth + 0, clipHeight / 2}}) {
            XImage* image = XGetImage(XtDisplay(clip), XtWindow(clip), x, y, 1, 1, AllPlanes, ZPixmap);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(XGetPixel(image, 0, 0), canvas) << "at " << x << "," << y;
            XDestroyImage(image);
        }
    }
    XtVaSetValues(graph().shell, XmNwidth, 1000, XmNheight, 760, nullptr);
    pump(app_->appContext);
    screenshot(graph().shell, "call-tree-grown");
}

TEST_F(CallGraphTest, NodeMenusShowFiguresAndOpenTheRightBrowser) {
    load(Program::Orbits);
    openGraph();
    std::vector<std::pair<std::string, Obj*>> opened;
    graph().browseModule = [&](Application&, Mod* mod) { opened.emplace_back("Browse_Module", mod); };
    graph().browseLevel = [&](Application&, Lev* lev) { opened.emplace_back("Browse_Level", lev); };
    graph().browseStatement = [&](Application&, Ins* ins) { opened.emplace_back("Browse_Statement", ins); };

    const std::vector<GraphNode> plan = Plan_Graph(model(), graph().filters);
    const std::vector<Widget> frames = nodes();
    ASSERT_EQ(frames.size(), plan.size());
    // One node of each kind: a module's tree, a called module, a statement
    // and, where the model has one, a level.
    std::map<std::string, std::size_t> picked;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const GraphNode& node = plan[i];
        const std::string kind = node.calledModule()                      ? "Browse_Module (called)"
                                 : node.kind == GraphNodeKind::Module    ? "Browse_Module"
                                 : node.kind == GraphNodeKind::Level     ? "Browse_Level"
                                                                         : "Browse_Statement";
        if (node.label == "pair" || !picked.contains(kind)) picked[kind] = i;
    }
    ASSERT_TRUE(picked.contains("Browse_Module (called)"));
    ASSERT_TRUE(picked.contains("Browse_Statement"));
    for (const auto& [kind, index] : picked) {
        SCOPED_TRACE(kind + " " + plan[index].label);
        Widget menu = pressNode(frames[index], 3, "popup");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(XtIsManaged(menu));
        EXPECT_EQ(XtNameToWidget(menu, "goto") != nullptr, plan[index].calledModule());
        activate(widgetAt(menu, "browse"));
        closeMenu(menu);
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back().first, kind.substr(0, kind.find(' ')));
        EXPECT_EQ(opened.back().second, plan[index].item);
    }
    EXPECT_EQ(opened.size(), picked.size());

    // The figures of a module and of a statement, under their titles.
    const std::size_t pairLeaf = picked["Browse_Module (called)"];
    Widget figures = pressNode(frames[pairLeaf], 1, "info");
    ASSERT_NE(figures, nullptr);
    const std::vector<std::string> titles = titlesOf(figures);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], "pair");
    EXPECT_EQ(titles[1].rfind("Weight : ", 0), 0u) << titles[1];
    EXPECT_EQ(titles[2].rfind("Speed-up: ", 0), 0u) << titles[2];
    EXPECT_EQ(titles[3].rfind("Gain    : ", 0), 0u) << titles[3];
    const GraphFigures expected = Graph_Node_Figures(model(), plan[pairLeaf]);
    EXPECT_EQ(titles[1], expected.lines[0]);
    EXPECT_EQ(titles[3], expected.lines[2]);
    screenshot(XtParent(figures), "call-tree-figures");
    closeMenu(figures);

    // View shows the module in its file.
    Widget actions = pressNode(frames[pairLeaf], 3, "popup");
    activate(widgetAt(actions, "view"));
    closeMenu(actions);
    ASSERT_TRUE(Is_Show_Window_Open(*app_));
    EXPECT_EQ(fs::path(app_->showWindows->current->path).filename(), "forces.f");

    // Go to module tree brings the module's own tree into the window.
    Hide_Show_Window(*app_);
    XtVaSetValues(graph().shell, XmNheight, 300, nullptr);
    pump(app_->appContext);
    Widget vertical = nullptr;
    XtVaGetValues(graph().scrolled, XmNverticalScrollBar, &vertical, nullptr);
    ASSERT_TRUE(vertical != nullptr && XtIsManaged(vertical)) << "the tree is taller than the window";
    std::size_t pairRoot = plan.size();
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].parent < 0 && plan[i].label == "pair") pairRoot = i;
    ASSERT_LT(pairRoot, plan.size());
    actions = pressNode(frames[pairLeaf], 3, "popup");
    activate(widgetAt(actions, "goto"));
    closeMenu(actions);
    int value = 0;
    int slider = 0;
    XtVaGetValues(vertical, XmNvalue, &value, XmNsliderSize, &slider, nullptr);
    Position y = 0;
    XtVaGetValues(frames[pairRoot], XmNy, &y, nullptr);
    EXPECT_LE(value, y);
    EXPECT_LT(y, value + slider);
    screenshot(graph().shell, "call-tree-go-to");
}

TEST_F(CallGraphTest, AProgramAboveTheThresholdIsPrunedWithAWarning) {
    load(Program::Many);
    const GraphThreshold found = Graph_Threshold(model());
    ASSERT_GE(found.count, kGraphInstructionLimit);
    ASSERT_GT(found.threshold, 0);
    const GraphFilters& filters = graph().filters;
    for (const TimeFilter* time : {&filters.modules.time, &filters.levels.time, &filters.statements.time}) {
        EXPECT_EQ(time->minimum, found.threshold);
        EXPECT_GE(time->percent, found.threshold);
        EXPECT_TRUE(time->enable);
    }
    // The warning waits for the window.
    ASSERT_TRUE(graph().pendingWarning);
    openGraph();
    Widget warning = widgetAt(graph().shell, "*Warning");
    EXPECT_TRUE(XtIsManaged(warning));
    XmString message = nullptr;
    XtVaGetValues(warning, XmNmessageString, &message, nullptr);
    char* text = nullptr;
    XmStringGetLtoR(message, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    XmStringFree(message);
    // The first of its two lines.
    const std::string expected = Graph_Warning_Text(found.threshold);
    EXPECT_EQ(text, expected.substr(0, expected.find('\n')));
    XtFree(text);
    EXPECT_FALSE(graph().pendingWarning);
    screenshot(XtParent(warning), "call-tree-warning");
    activate(XmMessageBoxGetChild(warning, XmDIALOG_OK_BUTTON));

    // Fewer nodes than instructions, each heavy enough.
    const std::vector<GraphNode> plan = Plan_Graph(model(), filters);
    expectTreeMatchesPlan(plan);
    const double programSeq = DynProg_seqTime(model());
    std::size_t statements = 0;
    for (const GraphNode& node : plan) {
        if (node.kind != GraphNodeKind::Statement) continue;
        ++statements;
        EXPECT_GE(DynIns_seqTime(static_cast<Ins*>(node.item)) * 1000, found.threshold * programSeq);
    }
    EXPECT_GT(statements, 0u);
    EXPECT_LT(statements, kGraphInstructionLimit);
    screenshot(graph().shell, "call-tree-pruned");

    // A filter confirmed in its dialog rebuilds at once, with no new search.
    activate(widgetAt(graph().shell, "*mfilter"));
    Widget dialog = widgetAt(graph().shell, "*filterModule");
    setToggle(widgetAt(dialog, "*typeForm*toggle3"), true);
    activate(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    EXPECT_EQ(graph().filters.modules.type, 3);
    EXPECT_EQ(nodes().size(), Plan_Graph(model(), graph().filters).size());
    EXPECT_FALSE(graph().pendingWarning);

    // Closed, the window asks nothing at the next loads: the warning waits
    // until the window is opened again, then shows once.
    activate(widgetAt(graph().shell, "*filePullDown.close"));
    EXPECT_FALSE(graph().up);
    for (int again = 0; again < 2; ++again) {
        Read_Database(*app_, database(Program::Many).command());
        pump(app_->appContext);
        EXPECT_FALSE(XtIsManaged(warning)) << "load " << again;
        EXPECT_TRUE(graph().pendingWarning) << "load " << again;
    }
    openGraph();
    EXPECT_TRUE(XtIsManaged(warning));
    EXPECT_FALSE(graph().pendingWarning);
    activate(XmMessageBoxGetChild(warning, XmDIALOG_OK_BUTTON));
}

TEST_F(CallGraphTest, AChainOfDiamondsGrowsLinearly) {
    load(Program::Diamonds);
    openGraph();
    Model& m = model();
    // 2^24 call paths; each module's tree is drawn once and a call is a leaf.
    ASSERT_EQ(m.modules.size(), 3u * 24 + 2);
    // At most a node per module, level, instruction and call.
    std::size_t most = m.modules.size();
    std::vector<Lev*> levels;
    for (Mod* mod : m.modules) {
        levels = DynMod_levs(mod);
        while (!levels.empty()) {
            Lev* lev = levels.back();
            levels.pop_back();
            ++most;
            for (Ins* ins : DynLev_inss(lev)) {
                most += 1 + DynIns_calls(ins).size();
                for (Lev* nested : DynIns_levs(ins)) levels.push_back(nested);
            }
        }
    }
    const std::vector<GraphNode> plan = Plan_Graph(m, graph().filters);
    EXPECT_LE(plan.size(), most);
    EXPECT_LT(most, 20 * m.modules.size());
    expectTreeMatchesPlan(plan);
    screenshot(graph().shell, "call-tree-diamonds");
}

TEST_F(CallGraphTest, GraphSettingsAreKeptAcrossARestart) {
    openApp();
    {
        GraphFilters& f = graph().filters;
        f.modules.efficiency.high = true;
        f.levels.time = {true, 40, 20};
        f.statements.parDO = f.statements.seqDO = f.statements.block = true;
        f.statements.type = 2;
        Write_View_Settings(*app_, "view.xzp");
        ASSERT_TRUE(app_->ini.Write_Ini_File("view.xzp"));
    }
    const std::string written = zarn::test::readText("view.xzp");
    for (const char* section : {"[GraphModules]", "[GraphLevels]", "[GraphStatements]"})
        EXPECT_NE(written.find(section), std::string::npos) << section;
    app_.reset();
    openApp();
    Read_View_Settings(*app_, "view.xzp");
    const GraphFilters& f = graph().filters;
    EXPECT_TRUE(f.modules.efficiency.high);
    EXPECT_TRUE(f.levels.time.enable);
    EXPECT_EQ(f.levels.time.percent, 40);
    EXPECT_EQ(f.levels.time.minimum, 20);
    EXPECT_TRUE(f.statements.parDO && f.statements.seqDO && f.statements.block);
    EXPECT_EQ(f.statements.type, 2);
    // The graph drawn after the restart uses them.
    load(Program::Orbits);
    openGraph();
    for (Widget frame : nodes()) EXPECT_STRNE(XtName(frame), "statement") << "no statement passes the filter";
}

TEST_F(CallGraphTest, AHiddenStatementHandsItsChildrenToItsParent) {
    load(Program::Orbits);
    GraphFilters& f = graph().filters;
    const std::vector<GraphNode> all = Plan_Graph(model(), f);
    f.statements.parDO = f.statements.seqDO = f.statements.block = true;
    const std::vector<GraphNode> plan = Plan_Graph(model(), f);
    auto calledLeaves = [](const std::vector<GraphNode>& nodes) {
        return std::count_if(nodes.begin(), nodes.end(), [](const GraphNode& n) { return n.calledModule(); });
    };
    EXPECT_EQ(calledLeaves(plan), calledLeaves(all));
    for (const GraphNode& node : plan) {
        EXPECT_NE(node.kind, GraphNodeKind::Statement);
        if (node.calledModule()) {
            EXPECT_NE(plan[static_cast<std::size_t>(node.parent)].kind, GraphNodeKind::Statement);
        }
    }
    // A hidden module takes its tree with it: only the program's whole
    // time passes this filter.
    f.modules.time = {true, 1000, 0};
    const std::vector<GraphNode> heavy = Plan_Graph(model(), f);
    std::size_t roots = 0;
    for (const GraphNode& node : heavy) {
        if (node.kind != GraphNodeKind::Module) continue;
        EXPECT_FALSE(Filter_Module(model(), static_cast<Mod*>(node.item), f.modules)) << node.label;
        roots += node.parent < 0;
    }
    EXPECT_LT(roots, model().modules.size());
    EXPECT_LT(heavy.size(), plan.size());
}

// --- Rules on tables -------------------------------------------------------------

TEST(CallGraphRules, TheThresholdSearch) {
    struct Case {
        const char* what;
        std::size_t count;
        std::vector<std::pair<std::size_t, std::size_t>> buckets;  // bucket, instructions
        int threshold;
    };
    const Case cases[] = {
        {"499 instructions are drawn whole", 499, {{0, 499}}, 0},
        {"500 with 20 under 0.1 percent", 500, {{0, 20}}, 1},
        {"500 with 1 under 0.1 percent", 500, {{0, 1}}, 1},
        {"the first bucket that brings it under the limit", 900, {{0, 100}, {2, 250}, {3, 100}}, 4},
        {"even 10 percent leaves too many", 700, {{0, 100}, {99, 50}}, 101},
        {"nothing weighs under 10 percent", 500, {}, 101},
    };
    for (const Case& c : cases) {
        std::array<std::size_t, 100> buckets{};
        for (auto [bucket, count] : c.buckets) buckets[bucket] = count;
        EXPECT_EQ(Graph_Threshold_Of(c.count, buckets), c.threshold) << c.what;
    }
    EXPECT_EQ(Graph_Warning_Text(1),
              "Modules, levels, statements which take less than 0.1% \nof program time are removed from tree!");
    EXPECT_NE(Graph_Warning_Text(101).find("less than 10.1% \n"), std::string::npos);

    // A user's higher threshold stays; the minimum follows the search, and
    // a small program only gives the minimum back.
    GraphFilters f;
    f.statements.time.percent = 5;
    f.levels.time.percent = 1;
    Apply_Graph_Threshold(f, {600, 3});
    EXPECT_EQ(f.statements.time.percent, 5);
    EXPECT_EQ(f.levels.time.percent, 3);
    EXPECT_EQ(f.modules.time.percent, 3);
    EXPECT_EQ(f.statements.time.minimum, 3);
    EXPECT_TRUE(f.modules.time.enable);
    Apply_Graph_Threshold(f, {12, 0});
    EXPECT_EQ(f.statements.time.minimum, 0);
    EXPECT_EQ(f.statements.time.percent, 5);
    EXPECT_TRUE(f.statements.time.enable);
}

TEST(CallGraphRules, LineWidthsAndBalls) {
    struct Edge {
        double seq, programSeq;
        int context;
    };
    const double nan = std::nan("");
    for (const Edge& e : {Edge{35, 100, 3}, Edge{100, 100, 10}, Edge{9.99, 100, 0}, Edge{101, 100, kGreenEdge},
                          Edge{0, 0, 0}, Edge{nan, 100, 0}, Edge{-5, 100, 0}, Edge{5, nan, 0}})
        EXPECT_EQ(Edge_Context(e.seq, e.programSeq), e.context) << e.seq << " of " << e.programSeq;

    struct Balls {
        double gain, seq;
        int procs, balls;
    };
    // For 8 processors the classes lie at speed-ups ln 8 = 2.08, sqrt 8 =
    // 2.83 and 8 / ln 8 = 3.85.
    for (const Balls& b : {Balls{0, 100, 8, 0}, Balls{-1, 100, 8, 0}, Balls{10, 100, 8, 1}, Balls{55, 100, 8, 2},
                           Balls{70, 100, 8, 3}, Balls{80, 100, 8, 4}, Balls{nan, 100, 8, 0}})
        EXPECT_EQ(Efficiency_Balls(b.gain, b.seq, b.procs), b.balls) << b.gain << " of " << b.seq;
}

}  // namespace
}  // namespace zarn::xgui::test
