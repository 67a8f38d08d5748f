// tesk: the console program.
#include "app/vordlg.h"

int main(int argc, char** argv) { return teskshell(argc, argv); }
