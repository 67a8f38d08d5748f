// The product version of the console programs, as "major,minor,release,build". Each program
// that links the foundation carries it, marked so that productversion can read it back from
// the program file.
#pragma once

#define KVX_PRODUCTVERSION "1,0,0,0"
