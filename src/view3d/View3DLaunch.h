// The document's 3D commands: the first "3D View" command runs the 3D
// settings dialog and, on OK, opens the 3D window of the active top
// structure; later ones show that same window again. "Options" runs the
// dialog again on the open window; the zoom commands of the 3D menu reach the
// window's canvas as key presses. Each does nothing for a null document.
#pragma once

class CWBriselDoc;
class CWDlg3DLayersSet;

// Runs the dialog modally; the default shows it. Tests replace it to press
// the dialog's buttons without a human; the hook returns the modal result.
using Dialog3DRunner = int (*)(CWDlg3DLayersSet& dialog);
void SetDialog3DRunner(Dialog3DRunner runner);

void Show3DView(CWBriselDoc* doc);
void Set3DViewOptions(CWBriselDoc* doc);
// Hands the key (Z, z, f or r) to the document's 3D canvas as if typed.
void Send3DKey(CWBriselDoc* doc, int key);
