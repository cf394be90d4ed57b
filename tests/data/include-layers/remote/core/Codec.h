#include "layoutdb/Model.h"
#include "document/Doc.h"
