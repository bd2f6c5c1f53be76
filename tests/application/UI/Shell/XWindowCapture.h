#pragma once
// The pixels of an X window of the test's display, kept apart from the kit's headers (the X
// headers define names such as None).
typedef struct _cairo_surface cairo_surface_t;

// A new RGB24 image surface of the window's pixels (the caller destroys it), or null.
cairo_surface_t* captureXWindow(unsigned long window);
