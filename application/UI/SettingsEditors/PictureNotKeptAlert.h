#pragma once
// The alert that My Picture's files could not be kept in the user's folder: a title, what still
// works, and why, in the terms of what the person can do about it: something in the way (named),
// a folder that cannot be written (named), a file that cannot be replaced (named), a disk
// without room, or a picture that gives no
// bitmap. The personalisation screen shows it for the meter's own picture, the crop window for a
// picture set there; each with texts of its own.
#include <memory>
#include <string>

#include "CustomThemeFiles.h"

class AlertBox;

class PictureNotKeptAlert {
 public:
  // An alert's title and its detail for each reason; the details that name a path hold one "%@".
  struct Texts {
    int title, inTheWay, folderNotWritable, fileNotReplaceable, noRoom, notAPicture;
  };
  // The meter's own picture, as the personalisation screen is built.
  static constexpr Texts kMeterPicture{9660, 9800, 9661, 9806, 9801, 9804};
  // A picture set in the crop window.
  static constexpr Texts kSetPicture{9662, 9802, 9663, 9807, 9803, 9805};

  // The detail `texts` give for why the files were not written, its path filled in.
  static std::string detail(const Texts& texts, const CustomThemeFiles::Written& why);
  // Shows the alert, the title over the detail; its OK button closes it. The caller keeps it
  // while it shows.
  static std::unique_ptr<AlertBox> show(const Texts& texts, const CustomThemeFiles::Written& why);
};
