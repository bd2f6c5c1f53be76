#pragma once
// A picture drawn on an X window is kept on the X server, sent once as it is: cairo would
// otherwise send the whole picture again on every frame through a shared-memory pool that stays
// as large as the largest picture ever sent, for as long as the program runs.
typedef struct _cairo_surface cairo_surface_t;

namespace kit {

class XlibPictureCopy {
 public:
  // The server's copy of `picture` (an image surface) for drawing on `target`, made the first
  // time; `picture` itself when `target` is no X surface or no copy can be made. The copy lives
  // as long as `picture`.
  static cairo_surface_t* forTarget(cairo_surface_t* picture, cairo_surface_t* target);
};

}  // namespace kit
