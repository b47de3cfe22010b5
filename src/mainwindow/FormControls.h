// The controls of the pages of the main window that the window still holds, as typed members
// built from the pages' declaration lists (see FormBuilder.h). Pages reach each other's
// controls through the form; a page that owns its controls builds them itself.
#pragma once
#include "platform/FormBuilder.h"
#include "platform/TRichEdit.h"

struct MainFrameControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "mainwindow/MainFrameControls.def"
#undef VK_CONTROL
    void build(FormBuilder &b)
    {
#define VK_CONTROL VK_BUILD_CONTROL
#include "mainwindow/MainFrameControls.def"
#undef VK_CONTROL
    }
    // A page made after the window finds its sheets by name in B.
    void registerIn(FormBuilder &b) const
    {
#define VK_CONTROL(T, N, P, C) b.add(N);
#include "mainwindow/MainFrameControls.def"
#undef VK_CONTROL
    }
};

