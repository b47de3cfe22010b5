#include "webgui/Page.h"
#include "base/Words.h"
  #  include "mainwindow/TAMainForm.h"
#include "support/WaitUntil.h"
