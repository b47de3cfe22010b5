#include "webgui/Page.h"
#include "net/Words.h"
  #  include "mainwindow/TAMainForm.h"
#include "support/WaitUntil.h"
