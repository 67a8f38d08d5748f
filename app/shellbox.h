// The program's message boxes (the hook of plat::messagebox). A box is shown on the GUI
// thread; another thread posts its box there and waits for the answer, unless the GUI thread
// is blocked (the engine wait at start-up, the stopping of the threads): then the text is
// logged and the box's default button answers at once. With nobody to answer (no display)
// every box goes to standard error and the log file and takes its default button.
#pragma once

// Box flags (the system's values): the buttons and the default button.
constexpr unsigned BOXOKONLY = 0x0;
constexpr unsigned BOXOKCANCEL = 0x1;
constexpr unsigned BOXDEFBUTTON2 = 0x100;
// Answers.
constexpr int BOXANSWEROK = 1;
constexpr int BOXANSWERCANCEL = 2;

// The answer of the default button of the flags: the second button's with BOXDEFBUTTON2
// and two buttons, else the first's.
int boxdefault(unsigned flags);

// Installs the hook; headless: nobody can answer. GUI thread, once a QApplication exists.
void installshellboxes(bool headless);
// Removes the hook. GUI thread.
void removeshellboxes();

// Shows the box on the GUI thread in place of the real dialog (tests script the answers);
// null: the real dialog. GUI thread.
using BOXRUNNER = int (*)(const char* text, const char* caption, unsigned flags);
BOXRUNNER setboxrunner(BOXRUNNER runner);

// The GUI thread is about to block (true) or handles messages again (false); boxes of other
// threads posted meanwhile are answered by their default button. GUI thread.
void setguiblocked(bool blocked);

// The box open on the GUI thread, when there is one, ends with Cancel (a stop signal came).
// GUI thread.
void cancelopenbox();
