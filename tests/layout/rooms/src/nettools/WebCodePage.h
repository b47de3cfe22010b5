// Its own header too; a longer name holding a control's name is another control.
TMemo *memo() { return c_.MemolPageControlMainBodyTab09WebCodeOrgSrc; }
void BitBtnTButtonPageControlMainBodyTab08UtilExitClick();
