/*
 * Registers the dialog layouts compiled into the program with the toolkit's resource table, once
 * per process, after installing the resource handlers that parse each layout's objects.
 */
#include "XRC_resource/DialogResources.h"

#include <wx/xrc/xmlres.h>

void RegisterDialogResources() {
  // The flag is set before any registration, so any later call, including one made while
  // registering, returns at once.
  static bool done = false;
  if (done) return;
  done = true;
  wxXmlResource::Get()->InitAllHandlers();
  InitXrc_dlgaboutcomp();
  InitXrc_dlghelpsupport();
  InitXrc_dlglayerssettings();
  InitXrc_dlgloadselection();
  InitXrc_dlgpatternscolors();
  InitXrc_dlgscanselection();
  InitXrc_dlgstructures();
  InitXrc_dlgswitchstructures();
  InitXrc_preferences();
  InitXrc_dlggotoloc();
  InitXrc_dlgselobjprops();
  InitXrc_dlgmoveby();
  InitXrc_dlgrotating();
  InitXrc_dlgscaling();
  InitXrc_dlggloblayers();
  InitXrc_dlgextractlayout();
  InitXrc_dlglayoutoptions();
  InitXrc_dlgexportvertices();
  InitXrc_dlgruleroptions();
  InitXrc_dlgovlstructures();
  InitXrc_dlggridoptions();
  InitXrc_dlg3dlayersset();
  InitXrc_dlgwarntip();
}
