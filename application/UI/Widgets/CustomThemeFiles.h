#pragma once
// The files of the My Picture theme: the custom theme bitmap "hs17.bmp" and its preview
// "hs18.png". They are the user's, so they live in the user's folder "/Library/Application
// Support/Vantrel Obrixa/" (under VANTREL_ROOT, 0700), never in the application's bundle,
// which is only looked in when the user's folder holds none. The folder passes the check of the
// user's folders (PrivateFolder); a picture there is used only when it is a regular file of the
// user's own. A refused folder or picture is logged and counts as none.
#include <string>

typedef struct _cairo_surface cairo_surface_t;
class stDeviceObject;

class CustomThemeFiles {
 public:
  static constexpr const char* kBitmapName = "hs17.bmp";
  static constexpr const char* kPreviewName = "hs18.png";

  // The user's folder (with a trailing '/') and the two paths in it, where they are written.
  static std::string folder();
  static std::string bitmapPath();
  static std::string previewPath();
  // The file to show or send: the user's, else the bundle's image folder's; "" when neither.
  static std::string existingBitmapPath();
  static std::string existingPreviewPath();

  // Removes both files from the user's folder (a missing file is no failure); anything else that
  // cannot be removed (a folder standing there) is left and said in the log.
  static void deleteCustomThemeFiles();

  // What writing both files came to. They are put in place together or not at all: a failure
  // leaves both as they were, and the outcome says why, in the terms the person is told:
  // something of another kind stands where the folder, a folder on its way or a file goes (a
  // folder named like a picture file; `path` names it), the folder cannot be written (`path`,
  // the nearest folder of the way that is there), a file there cannot be replaced though its
  // folder can be written (locked, or a mount point: `path` names the file), the disk has no
  // room, or the picture gives no bitmap with a preview.
  struct Written {
    enum class Outcome { Written, InTheWay, FolderNotWritable, FileNotReplaceable, NoRoom, NotAPicture };
    Outcome outcome = Outcome::Written;
    std::string path;
    // The preview's PNG bytes, as written.
    std::string preview;
    explicit operator bool() const { return outcome == Outcome::Written; }
  };

  // The picture the meter holds, as the personalisation screen shows it: when the device data
  // carries one (any of its first four bytes set), its bytes (at most the field) become
  // "hs17.bmp" and their preview "hs18.png". NotAPicture when there is none.
  static Written writeFromDevice(const stDeviceObject& device);
  // Whether the device data carries a picture of the meter's own (any of its first four bytes set).
  static bool holdsPicture(const stDeviceObject& device);
  // Set Picture of the crop window: the framed picture becomes the custom theme bitmap and its
  // preview.
  static Written writeFromPicture(cairo_surface_t* picture);
  // Save to meter with My Picture: the bitmap file goes into the device data's theme fields.
  // False, with the device data unchanged and `reason` set, when there is no file, it cannot be
  // read, or it is not a bitmap the meter takes.
  static bool loadIntoDevice(stDeviceObject& device, std::string& reason);
};
