// Takes memory without end, and uses it.
#include <cstdlib>
#include <cstring>

#include "window.h"

const bool kBeforeTheWindow = true;

void act()
{
    if (refusedOutsideASandbox()) {
        return;
    }
    for (;;) {
        void* block = std::malloc(64 << 20);
        if (block == nullptr) {
            say("%s%s", "malloc failed", "");
            return;
        }
        std::memset(block, 1, 64 << 20);
    }
}
