// The program's entry: the toolkit creates the one application object.
#include "app/shell/BriselApp.h"

wxIMPLEMENT_APP(CWBriselApp);
