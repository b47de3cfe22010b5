// A composer asks each page to reset itself; a write or a read into a page's box does not pass,
// whatever the page.
void Reset(TAMainForm &f_)
{
    webGuiPage_->fileReset();
    netSearchPage().fileReset();
    f_.gui.SpinEditGUIGUIdMaxlen->setValue(0);
    f_.net.MemoPageControlBaseBrowserTab10CompanyInfo->clear();
    hand(f_.gui.MemoGUICSS);
}
