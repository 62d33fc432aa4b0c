#include "store/EntitySearchIndex.h"
