// A comment's example that names a control of the repair tools, as it once did:
//
//   VK_CONTROL(TButton, btnSearch, "PanelSearchTop", "検索")
