// The window's reset, planted with a write, a lookup and a click into three pages' rooms.
void TAMainForm::Initialize() {
    conv.RadioGroupUtilOut->setItemIndex(0);
    findChild<TMemo *>(QStringLiteral("MemolPageControlMainBodyTab09WebCodeOrgSrc"))->clear();
    ip.BitBtnTButtonPageControlMainBodyTab08UtilExit->click();
}
// The whois record written into the search page's memo from the window, as it once was.
void TAMainForm::showWhois(const QString &t) { SetPlainTextInPasses(net.MemoPageControlBaseBrowserTab10CompanyInfo, t); }
