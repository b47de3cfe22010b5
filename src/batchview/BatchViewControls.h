// The controls of the batch viewer page, as typed members built from their list.
#pragma once
#include "platform/FormBuilder.h"
#include "platform/TRichEdit.h"

struct BatchViewControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "batchview/BatchViewControls.def"
#undef VK_CONTROL
    void build(FormBuilder &b)
    {
#define VK_CONTROL VK_BUILD_CONTROL
#include "batchview/BatchViewControls.def"
#undef VK_CONTROL
    }
};
