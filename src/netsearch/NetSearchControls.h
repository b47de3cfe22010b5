// The controls of the net-search page, as typed members built from their list.
#pragma once
#include "platform/FormBuilder.h"
#include "platform/TRichEdit.h"

struct NetSearchControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "netsearch/NetSearchControls.def"
#undef VK_CONTROL
    void build(FormBuilder &b)
    {
#define VK_CONTROL VK_BUILD_CONTROL
#include "netsearch/NetSearchControls.def"
#undef VK_CONTROL
    }
};
