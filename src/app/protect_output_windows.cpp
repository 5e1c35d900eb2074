// ---------------------------------------------------------------------------
// Standard output on Windows. Neither fault that the POSIX version guards
// against can happen here: a pipe whose reader has gone sends no signal, and
// the window system does not take C runtime descriptors. What differs is
// the C runtime's text mode, which would write every "\n" as "\r\n". Binary
// mode keeps each report line byte for byte what other systems print.
// ---------------------------------------------------------------------------
#include <cstdio>

#include <fcntl.h>
#include <io.h>

#include "app/scene_state.h"

void protectStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }
