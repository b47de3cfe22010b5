// The verbs of the pages whose boxes the window's events fill: the wiring asks a page by
// its verb and never writes another page's controls.
#pragma once
#include "download/pages/DownloadPageVerbs.h"
#include "webgui/WebGuiPageVerbs.h"

class TAMainForm;

struct PageVerbs {
    DownloadPageVerbs download;
    WebGuiPageVerbs webGui;
};

PageVerbs pageVerbs(TAMainForm &form);
