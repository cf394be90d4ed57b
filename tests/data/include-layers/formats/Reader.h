#include <wx/string.h>
#include "layoutdb/Model.h"
