// The program's own stand-ins for the on-screen views until the views library installs its
// widget factories: a plain Qt window for every view window (createviewwindow) and a Qt push
// button for the unbound text-bitmap buttons of the configuration screen
// (createviewtextbmpnc); every other widget keeps the core's recording stand-in. The views
// library replaces them by installing its own factories (setviewfactories) before the main
// window starts; these are installed only where it has not.
#pragma once

class QWidget;
class VIEWWINDOW;

// Installs the stand-in window and button makers unless a view-window maker is installed
// already. GUI thread, before the core starts.
void installshellviews();
// The Qt widget of a stand-in view window; null for any other window.
QWidget* shellviewwidget(VIEWWINDOW* window);
