// Notebooks (tab toggles over a stack of pages, one page shown) and option menus.
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleBG.h>

#include <algorithm>

#include "xgui/shell/windows.h"

namespace zarn::xgui {
namespace {

// The parts of a notebook, found from its page holder "form1".
Widget frameOf(Widget pageHolder) { return XtParent(pageHolder); }
// Walks the fixed nesting that Create_Notebook builds: the notebook holds the frame and the frame
// holds "form1". One more widget layer between them would make this return the wrong widget.
Widget notebookOf(Widget pageHolder) { return XtParent(frameOf(pageHolder)); }
Widget tabsOf(Widget pageHolder) { return XtNameToWidget(notebookOf(pageHolder), "buttons"); }

// Xt hands out its own child array here, not a copy: it must not be freed, and it should be
// fetched again after children are created or destroyed.
WidgetList childrenOf(Widget w, Cardinal& count) {
    WidgetList children = nullptr;
    count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    return children;
}

// In a radio box one click changes two toggles, the one going off and the one coming on. Only the
// toggle that is now set brings up its page.
void pageToggled(Widget toggle, XtPointer clientData, XtPointer) {
    if (XmToggleButtonGadgetGetState(toggle)) Show_Notebook_Page(static_cast<Widget>(clientData));
}

}  // namespace

// Returns the page holder "form1", not the notebook. Pages are created as children of that holder,
// each is given its tab by Add_Notebook_Page, and Finish_Notebook then sizes the holder and
// returns the notebook for the caller to manage.
Widget Create_Notebook(Widget parent, TabOrientation orientation, bool inForm, ArgList args, Cardinal argCount) {
    const bool horizontal = orientation == TabOrientation::Horizontal;
    Widget notebook = inForm ? XmCreateForm(parent, const_cast<char*>("form"), args, argCount)
                             : XmCreateRowColumn(parent, const_cast<char*>("form"), args, argCount);
    // The row column runs across the direction of the tabs: a horizontal row of tabs needs a
    // vertical stack, tabs above pages.
    if (!inForm)
        XtVaSetValues(notebook, XmNorientation, horizontal ? XmVERTICAL : XmHORIZONTAL, nullptr);
    Widget tabs = XmCreateRadioBox(notebook, const_cast<char*>("buttons"), nullptr, 0);
    XtVaSetValues(tabs, XmNorientation, horizontal ? XmHORIZONTAL : XmVERTICAL, nullptr);
    Widget frame = XmCreateFrame(notebook, const_cast<char*>("frame"), nullptr, 0);
    if (!inForm && !horizontal) {
        // A row column places its children in creation order: the frame goes first.
        XtVaSetValues(frame, XmNpositionIndex, 0, nullptr);
    }
    // In a form the tabs keep their own size at one edge, while the frame is attached on all four
    // sides and so takes up a resize.
    if (inForm) {
        if (horizontal) {
            XtVaSetValues(tabs, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
            XtVaSetValues(frame, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, tabs, XmNleftAttachment,
                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                          nullptr);
        } else {
            XtVaSetValues(tabs, XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
            XtVaSetValues(frame, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                          XmNbottomAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget,
                          tabs, nullptr);
        }
    }
    // With no resize policy the holder keeps the size Finish_Notebook gives it, whichever page is
    // managed.
    return XtVaCreateWidget("form1", xmDrawingAreaWidgetClass, frame, XmNmarginWidth, 0, XmNmarginHeight, 0,
                            XmNborderWidth, 0, XmNresizePolicy, XmRESIZE_NONE, nullptr);
}

// The page must be a direct child of the holder, since the tab box is found from its parent.
void Add_Notebook_Page(const char* name, Widget page) {
    Widget tab = XtVaCreateManagedWidget(name, xmToggleButtonGadgetClass, tabsOf(XtParent(page)), XmNindicatorOn,
                                         False, XmNshadowThickness, 2, nullptr);
    XtAddCallback(tab, XmNvalueChangedCallback, pageToggled, page);
}

// The other pages go first, so two pages are not managed together.
void Show_Notebook_Page(Widget page) {
    Cardinal count = 0;
    WidgetList pages = childrenOf(XtParent(page), count);
    for (Cardinal i = 0; i < count; ++i)
        if (pages[i] != page) XtUnmanageChild(pages[i]);
    XtManageChild(page);
}

Widget Finish_Notebook(Widget pageHolder) {
    Cardinal count = 0;
    WidgetList pages = childrenOf(pageHolder, count);
    Dimension width = 0;
    Dimension height = 0;
    // Width and height are maximised separately: pages preferring 300x200 and 250x400 give a
    // holder of 300x400.
    for (Cardinal i = 0; i < count; ++i) {
        XtWidgetGeometry preferred{};
        XtQueryGeometry(pages[i], nullptr, &preferred);
        width = std::max(width, preferred.width);
        height = std::max(height, preferred.height);
    }
    // The holder's size is given in pixels whatever its unit type.
    unsigned char unitType = XmPIXELS;
    XtVaGetValues(pageHolder, XmNunitType, &unitType, nullptr);
    XtVaSetValues(pageHolder, XmNunitType, XmPIXELS, XmNwidth, width, XmNheight, height, nullptr);
    XtVaSetValues(pageHolder, XmNunitType, unitType, nullptr);
    Widget frame = frameOf(pageHolder);
    Widget notebook = notebookOf(pageHolder);
    Widget tabs = tabsOf(pageHolder);
    XtManageChild(pageHolder);
    XtManageChild(frame);
    XtManageChild(tabs);
    Cardinal tabCount = 0;
    WidgetList tabList = childrenOf(tabs, tabCount);
    // The second True runs the callbacks, so pageToggled manages the first page. With no tabs, no
    // page is shown here.
    if (tabCount > 0) XmToggleButtonGadgetSetState(tabList[0], True, True);
    return notebook;
}

// Hidden pages are sized too, so a later tab switch shows a page that already fits.
void Fit_Pages(Widget widget) {
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(widget, XmNwidth, &width, XmNheight, &height, nullptr);
    Cardinal count = 0;
    WidgetList children = childrenOf(widget, count);
    for (Cardinal i = 0; i < count; ++i) XtVaSetValues(children[i], XmNwidth, width, XmNheight, height, nullptr);
}

// Counts push buttons only, from 0: with a label, then two buttons, n = 1 picks the third child.
// Returns 0 when the button was set or there is no pulldown, else the number of all children.
int Set_Option_Menu(Widget optionMenu, int n) {
    Widget pulldown = nullptr;
    XtVaGetValues(optionMenu, XmNsubMenuId, &pulldown, nullptr);
    if (pulldown == nullptr) return 0;
    Cardinal count = 0;
    WidgetList children = childrenOf(pulldown, count);
    int buttons = 0;
    for (Cardinal i = 0; i < count; ++i) {
        if (!XmIsPushButton(children[i]) && !XmIsPushButtonGadget(children[i])) continue;
        if (buttons++ == n) {
            XtVaSetValues(optionMenu, XmNmenuHistory, children[i], nullptr);
            return 0;
        }
    }
    return static_cast<int>(count);
}

}  // namespace zarn::xgui
