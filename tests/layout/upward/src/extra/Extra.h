#include "base/Words.h"
