// The update service's answers are outside input: the CheckConfigServlet answer with its HTML
// description, the GetURLServlet answer (a package address) and the version texts in them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CheckConfigAnswer.h"
#include "UpdateAddress.h"
#include "UpdateDescriptionText.h"
#include "VersionNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<CheckConfigAnswer> answer = CheckConfigAnswer::parse(text)) {
    if (answer->swUpdateLabel) UpdateDescriptionText::plainText(*answer->swUpdateLabel);
    if (answer->mtUpdateLabel) UpdateDescriptionText::plainText(*answer->mtUpdateLabel);
    VersionNumber::compare(answer->avlVersion, answer->reqdSoftVersion);
  }
  UpdateDescriptionText::plainText(text);
  std::optional<std::string> address = UpdateAddress::checkedDownloadAddress(text, "update.example:8443");
  if (address) {
    // An accepted address holds no blank or control character and is accepted again as it is.
    for (unsigned char c : *address) {
      if (c <= ' ' || c == 0x7F) __builtin_trap();
    }
    if (UpdateAddress::checkedDownloadAddress(*address, "update.example:8443") != address) __builtin_trap();
  }
  size_t half = size / 2;
  VersionNumber::compare(text.substr(0, half), text.substr(half));
  UpdateAddress::percentEncode(text);
  return 0;
}
