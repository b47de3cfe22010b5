// Giving freed heap back to the system.
#pragma once

// The C library keeps what the program frees for its own reuse: after a large text leaves the
// panes, or a burst of closed browser pages, that is tens of megabytes the user sees the program
// hold. Hands the heap's free memory back to the system now.
void ReturnFreedHeap();
