#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"

PageVerbs pageVerbs(TAMainForm &form)
{
    return {DownloadPageVerbs(form.dl), WebGuiPageVerbs(form.gui, form.state()), BatchViewVerbs(form.batch),
            IpToolsVerbs(form.ip, form.traceRoutePage), NetSearchVerbs(form.net, form.netSearchPage),
            FavBrowseVerbs(form.favBrowsePage)};
}
