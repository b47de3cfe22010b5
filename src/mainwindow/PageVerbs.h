// The verbs of the pages whose boxes the window's events fill: the wiring asks a page by
// its verb and never writes another page's controls.
#pragma once
#include "batchview/BatchViewVerbs.h"
#include "download/pages/DownloadPageVerbs.h"
#include "favbrowse/FavBrowseVerbs.h"
#include "nettools/IpToolsVerbs.h"
#include "webgui/WebGuiPageVerbs.h"

class TAMainForm;

struct PageVerbs {
    DownloadPageVerbs download;
    WebGuiPageVerbs webGui;
    BatchViewVerbs batch;
    IpToolsVerbs ip;
    FavBrowseVerbs favourites;
};

PageVerbs pageVerbs(TAMainForm &form);
