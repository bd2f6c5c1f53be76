#pragma once
// Where the application's bundle is: $VANTREL_BUNDLE when set, else the folder
// "Vantrel Obrixa.app" beside the running program, else the bundle the program runs inside
// (<bundle>/Contents/MacOS/<program>), else the installed bundle (<prefix>/share/vantrel-obrixa/
// for a program in <prefix>/bin). The bundle holds Contents/Info.plist and
// Contents/Resources with App_Config.xml and the folders lang/ and image/.
#include <string>

class AppBundle {
 public:
  // The bundle folder, without a trailing '/'.
  static std::string bundlePath();
  // <bundle>/Contents/Resources
  static std::string resourcePath();
  // The path of resource `name` of type `type` ("App_Config", "xml"), whether it exists or not.
  static std::string pathForResource(const std::string& name, const std::string& type);
  // The text value of `key` in the bundle's Contents/Info.plist ("CFBundleVersion"), or "" when
  // the file, the key or a text value is missing.
  static std::string infoDictionaryValue(const std::string& key);
};
