#pragma once
// Reader of the Id/Value XML files (string tables, application settings, the device server's
// alert texts): the n-th element named as the key tag pairs with the n-th element named as the
// value tag, wherever they stand in the document. Texts keep their blanks and CDATA unchanged.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _xmlDoc xmlDoc;

class XMLparser {
 public:
  using Dictionary = std::map<std::string, std::string>;

  // The key-to-text dictionary of the file at `path`; nothing when the path is empty. A file that
  // does not parse, even in repairing mode, gives an empty dictionary.
  std::optional<Dictionary> getTagFromXMLFile(const std::string& path, std::string_view keyTag,
                                              std::string_view valueTag) const;

  // The same for a document held in memory.
  Dictionary getTagFromXMLData(std::string_view bytes, std::string_view keyTag,
                               std::string_view valueTag) const;

  // The text of every element named `tagName`, in document order.
  std::vector<std::string> getTagValuesInArray(xmlDoc* document, std::string_view tagName) const;

 private:
  Dictionary pairUp(xmlDoc* document, std::string_view keyTag, std::string_view valueTag,
                    const std::string& source) const;
};
