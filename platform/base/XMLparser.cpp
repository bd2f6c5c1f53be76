#include "XMLparser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>

#include "DamagedFile.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {

// Resource files are local and trusted, but the reader still never touches the network and
// never expands entities.
constexpr int kStrictOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kRepairOptions = kStrictOptions | XML_PARSE_RECOVER;
// String tables and settings are well below this.
constexpr size_t kMaxFileBytes = 32 * 1024 * 1024;

struct DocFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr parseMemory(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  const int size = static_cast<int>(bytes.size());
  DocPtr document(xmlReadMemory(bytes.data(), size, nullptr, nullptr, kStrictOptions));
  if (!document) document.reset(xmlReadMemory(bytes.data(), size, nullptr, nullptr, kRepairOptions));
  return document;
}

// The file is read first (a FIFO or a link in its place is refused, never waited on). These are
// files of the installed program: one that cannot be used is told, never moved.
DocPtr parseFile(const std::string& path) {
  const DamagedFile::Kind kind{"XML file", "", kMaxFileBytes, false, false};
  std::string bytes;
  if (!DamagedFile::read(path, bytes, kind)) {
    eprintf(1, "XML file %s not read\n", path.c_str());
    return nullptr;
  }
  DocPtr document = parseMemory(bytes);
  if (!document) DamagedFile::report(path, "is no XML document", kind);
  return document;
}

// Collects, in document order, the text of every element named `name` below `node`.
void collect(xmlNode* node, std::string_view name, std::vector<std::string>& texts) {
  for (xmlNode* child = node; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const char* childName = reinterpret_cast<const char*>(child->name);
    if (childName && name == childName) {
      xmlChar* content = xmlNodeGetContent(child);
      texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
      xmlFree(content);
    }
    collect(child->children, name, texts);
  }
}

}  // namespace

std::vector<std::string> XMLparser::getTagValuesInArray(xmlDoc* document, std::string_view tagName) const {
  std::vector<std::string> texts;
  if (document) collect(xmlDocGetRootElement(document), tagName, texts);
  return texts;
}

XMLparser::Dictionary XMLparser::pairUp(xmlDoc* document, std::string_view keyTag,
                                        std::string_view valueTag, const std::string& source) const {
  const std::vector<std::string> keys = getTagValuesInArray(document, keyTag);
  const std::vector<std::string> values = getTagValuesInArray(document, valueTag);
  // Unequal lists cannot all pair up: keep the pairs both lists hold.
  if (keys.size() != values.size())
    eprintf(1, "%s: %zu keys but %zu values; only the first %zu pairs are used\n", source.c_str(),
            keys.size(), values.size(), std::min(keys.size(), values.size()));
  Dictionary dictionary;
  const size_t pairs = std::min(keys.size(), values.size());
  for (size_t n = 0; n < pairs; ++n) dictionary[keys[n]] = values[n];
  return dictionary;
}

std::optional<XMLparser::Dictionary> XMLparser::getTagFromXMLFile(const std::string& path,
                                                                  std::string_view keyTag,
                                                                  std::string_view valueTag) const {
  if (path.empty()) {
    eprintf(1, "Can't create an URL from file %s.\n", path.c_str());
    return std::nullopt;
  }
  DocPtr document = parseFile(path);
  return pairUp(document.get(), keyTag, valueTag, path);
}

XMLparser::Dictionary XMLparser::getTagFromXMLData(std::string_view bytes, std::string_view keyTag,
                                                   std::string_view valueTag) const {
  DocPtr document = parseMemory(bytes);
  return pairUp(document.get(), keyTag, valueTag, "XML data");
}
