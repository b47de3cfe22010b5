// How the program's heap gives freed memory back to the system.
#pragma once

// Freed memory up to 16 MB stays with the program for its next use, and blocks below 16 MB come
// from the heap instead of a mapping of their own. A download run builds and drops its page's
// buffers several times over, and every fresh mapping is paid again in page faults, a large
// share of a run on a small page. Larger blocks still get mappings of their own, and a
// closed browser still hands its heap back at once (see TWebbrowser). Call once, at the start.
void KeepFreedHeapForReuse();
