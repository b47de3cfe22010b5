// The favourites page's rows of the settings file. The window keeps them while the page is not
// made yet and hands them over when it is; after that the page's boxes hold them.
#pragma once
#include <QString>

struct FavBrowseSettings {
    QString Base, Target;                       // the two address boxes
    bool DontClose = false, DontCreateTab = false; // the right pane's two switches
};
