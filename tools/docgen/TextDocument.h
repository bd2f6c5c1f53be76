#pragma once
// A plain UTF-8 text laid out as a PDF document on US Letter pages: the first line is the title,
// blank lines separate paragraphs, a line starting with "## " is a section heading. Lines of a
// paragraph are joined and wrapped to the page; a paragraph that does not fit goes on.
#include <string>
#include <vector>

class TextDocument {
 public:
  struct Block {
    enum Kind { Title, Heading, Paragraph } kind;
    std::string text;
  };

  // The blocks of a text, in order.
  static std::vector<Block> parse(const std::string& text);
  // Writes the PDF; false with the reason in `error`.
  static bool writePdf(const std::vector<Block>& blocks, const std::string& path, std::string& error);
};
