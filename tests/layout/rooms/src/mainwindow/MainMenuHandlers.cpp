// A menu, planted with a click on the document tools' button found by its name.
void MainMenuHandlers::browse() { f_.findChild<QPushButton *>(QStringLiteral("btnNavigate"))->click(); }
