// The WebGUI page's rows of the settings file, bound to the controls C. Bound to controls not
// made (all null), they give only the rows' sections, keys, types and rules, which a window
// reads to keep the values until the page is made.
#pragma once
#include "platform/SettingRows.h"
#include "webgui/WebGuiControls.h"
#include <vector>

std::vector<SettingKey> webGuiSettingRows(const WebGuiControls &C);
