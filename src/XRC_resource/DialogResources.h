// The dialog layouts compiled into the program. Each registration function
// puts one layout into the toolkit's in-memory file system and loads it into
// the resource table; dialog classes then create their windows by the name of
// the layout's top-level object.
#pragma once

void InitXrc_dlg3dlayersset();
void InitXrc_dlgaboutcomp();
void InitXrc_dlgexportvertices();
void InitXrc_dlgextractlayout();
void InitXrc_dlggloblayers();
void InitXrc_dlggotoloc();
void InitXrc_dlggridoptions();
void InitXrc_dlghelpsupport();
void InitXrc_dlginsertcell();
void InitXrc_dlglayerssettings();
void InitXrc_dlglayoutoptions();
void InitXrc_dlgloadselection();
void InitXrc_dlgmoveby();
void InitXrc_dlgnewcell();
void InitXrc_dlgovlstructures();
void InitXrc_dlgpatternscolors();
void InitXrc_dlgrotating();
void InitXrc_dlgruleroptions();
void InitXrc_dlgscanselection();
void InitXrc_dlgscaling();
void InitXrc_dlgselobjprops();
void InitXrc_dlgstructures();
void InitXrc_dlgswitchstructures();
void InitXrc_dlgwarntip();
void InitXrc_preferences();

// Initialises the toolkit's resource handlers and registers every layout, in
// start-up order. GUI thread; a second call does nothing.
void RegisterDialogResources();
