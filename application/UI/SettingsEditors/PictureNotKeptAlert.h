#pragma once
// The alert that My Picture's files could not be kept in the user's folder (something other than
// a file of the user's stands where one goes, or the folder cannot be written): a title, what
// still works, and the folder to check. The personalisation screen shows it for the meter's own
// picture, the crop window for a picture set there; each with texts of its own.
#include <memory>

class AlertBox;

class PictureNotKeptAlert {
 public:
  // The meter's own picture, as the personalisation screen is built.
  static constexpr int kMeterPictureText = 9660;
  static constexpr int kMeterPictureDetailText = 9661;
  // A picture set in the crop window.
  static constexpr int kSetPictureText = 9662;
  static constexpr int kSetPictureDetailText = 9663;

  // Shows the alert, `title` over `detail` (which names the folder by its "%@"); its OK button
  // closes it. The caller keeps it while it shows.
  static std::unique_ptr<AlertBox> show(int title, int detail);
};
