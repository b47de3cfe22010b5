#include "net/Words.h"
