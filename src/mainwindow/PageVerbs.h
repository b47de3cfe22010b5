// The verbs of the WebGUI page, whose boxes the window's events fill: the wiring asks the page
// by its verb and never writes its controls.
#pragma once
#include "webgui/WebGuiPageVerbs.h"

class TAMainForm;

struct PageVerbs {
    WebGuiPageVerbs webGui;
};

PageVerbs pageVerbs(TAMainForm &form);
