#pragma once
// For the life of the object, the application's string table says it is written in another
// language (string 1000, as "EL_EL") and the session's application and layout languages follow
// it; every other text stays the English of the installed bundle. Screens laid out by the table's
// language can then be drawn without that language's table. The table and the languages go back
// when the object goes away.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppBundle.h"
#include "AppConfig.h"
#include "GlobalVariableClass.h"

namespace vantrel_test {

class TableLanguage {
 public:
  explicit TableLanguage(const std::string& code) : saved_(AppConfig::sharedConfigFile()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-table-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    const std::string lang = AppBundle::resourcePath() + "/lang/";
    // The English texts under the name of a region's fallback table, so that the code's own
    // table is the one chosen.
    std::error_code error;
    for (const char* english : {"EN_US_App_Strings.xml", "EN_GB_App_Strings.xml"}) {
      if (std::filesystem::copy_file(lang + english, folder_ + "/EN_GB_App_Strings.xml", error)) break;
    }
    std::ofstream(folder_ + "/" + code + "_App_Strings.xml")
        << "<Strings>\n  <String><Id>1000</Id><Value>" << code << "</Value></String>\n</Strings>\n";
    AppConfig::sharedConfigFile() = AppConfig(folder_, code.substr(0, 2), code.substr(3));
    GlobalVariableClass::sharedGlobalVariableClass().stringFileforLanguage(code);
  }
  ~TableLanguage() {
    AppConfig::sharedConfigFile() = saved_;
    GlobalVariableClass::sharedGlobalVariableClass().stringFileforLanguage(saved_.getValueOfKey(1000));
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TableLanguage(const TableLanguage&) = delete;
  TableLanguage& operator=(const TableLanguage&) = delete;

  // The table really is the one asked for, with English texts.
  bool ok() const {
    const AppConfig& table = AppConfig::sharedConfigFile();
    return table.getValueOfKey(1000) != saved_.getValueOfKey(1000) && table.getValueOfKey(1012) == saved_.getValueOfKey(1012);
  }

 private:
  AppConfig saved_;
  std::string folder_;
};

}  // namespace vantrel_test
