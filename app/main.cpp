// tesk: the console program.
#include "app/startup.h"

int main(int argc, char** argv) { return teskmain(argc, argv); }
