// The controls of the favourites page, as typed members built from their list.
#pragma once
#include "platform/FormBuilder.h"
#include "platform/TRichEdit.h"

struct FavBrowseControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "favbrowse/FavBrowseControls.def"
#undef VK_CONTROL
    void build(FormBuilder &b)
    {
#define VK_CONTROL VK_BUILD_CONTROL
#include "favbrowse/FavBrowseControls.def"
#undef VK_CONTROL
    }
};
