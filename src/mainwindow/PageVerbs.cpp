#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"

PageVerbs pageVerbs(TAMainForm &form)
{
    return {DownloadPageVerbs(form.dl), WebGuiPageVerbs(form.gui, form.state(), form.webGuiPage), BatchViewVerbs(form.batch, form.batchViewPage),
            IpToolsVerbs(form.ip, form.traceRoutePage),
            FavBrowseVerbs(form.favBrowsePage)};
}
