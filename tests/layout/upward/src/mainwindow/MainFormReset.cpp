// A composer names every page's controls; its known crossings pass, one more of a known one and
// a new one do not.
void Reset(TAMainForm &f_)
{
    f_.gui.LabelGUICSS->clear();
    f_.gui.SpinEditGUIGUIdMaxlen->setValue(100);
    f_.gui.SpinEditGUIGUIdMaxlen->setValue(0);
    f_.net.MemoPageControlBaseBrowserTab10CompanyInfo->clear();
    hand(f_.gui.MemoGUICSS);
}
