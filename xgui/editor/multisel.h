// The dialog that picks several files of one directory at once: a filter
// (directory and pattern), a selection pattern that selects files in bulk,
// the sub-directories and the files. Created once by its user, then shown
// (form managed) and hidden (form unmanaged); it keeps its place between uses.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>
#include <vector>

namespace zarn::xgui {

// What the creator gives: the title of the dialog window, the starting
// pattern ("*" when empty), what Ok does with the full names of the chosen
// files, and what Help does.
struct MultiSelectionSetup {
    std::string title;
    std::string pattern;
    std::function<void(Widget okButton, const std::vector<std::string>& files, XtPointer callData)> okAction;
    std::function<void(Widget helpButton, XtPointer callData)> helpAction;
};

// One dialog; owned by its form and freed when the form is destroyed.
struct MultiSelection {
    Widget shell = nullptr;
    Widget form = nullptr;
    Widget filterField = nullptr;  // "edfilter"
    Widget selectField = nullptr;  // "edselect"
    Widget dirList = nullptr;      // "dirlist"
    Widget fileList = nullptr;     // "filelist"
    Widget filterButton = nullptr;
    Widget okButton = nullptr;
    Widget cancelButton = nullptr;
    Widget helpButton = nullptr;
    Widget selectButton = nullptr;

    std::string pattern = "*";
    std::vector<std::string> directory;  // components of the current directory; empty: the root
    std::vector<std::string> dirNames;   // the names the lists show, in list order
    std::vector<std::string> fileNames;
    MultiSelectionSetup setup;
};

// Builds the dialog under parent and fills its lists from the working
// directory; the caller shows it by managing the form returned.
Widget Create_Multi_Selection(Widget parent, MultiSelectionSetup setup);
// The dialog record of a form made by Create_Multi_Selection.
MultiSelection* multiSelectionOf(Widget form);
// Rereads the current directory into both lists.
void Fill_Selection_Lists(MultiSelection& dialog);

}  // namespace zarn::xgui
