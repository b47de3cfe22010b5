// The editors' sheets, one of them named after the download page's control, as it once was.
struct WebGuiEditorContext {
    QWidget *PageControlmainBodyRightTab02Download = nullptr;
};
