// A page's controls for a test, looked up by their object names in the widget tree and typed
// as the page's list declares them: a test reaches a page's room as a user sees it, never
// through a member of the page.
// support/ConvPageControls.h shows the shape.
#pragma once
#include "platform/FormBuilder.h"
#include "platform/TLargeMemo.h"
#include <QGroupBox>

// Finds one control under Root by its name; null when the page has not been made.
#define VK_FIND_CONTROL(T, N, P, C) N = Root.findChild<T *>(QStringLiteral(#N));
