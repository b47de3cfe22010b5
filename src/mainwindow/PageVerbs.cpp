#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"

PageVerbs pageVerbs(TAMainForm &form)
{
    return {WebGuiPageVerbs(form.gui, form.state(), form.webGuiPage)};
}
