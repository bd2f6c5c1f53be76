// docgen: lays out a text document as PDF. Usage: docgen <text file> <PDF file>.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "TextDocument.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: docgen <text file> <PDF file>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "docgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  if (!TextDocument::writePdf(TextDocument::parse(text.str()), argv[2], error)) {
    std::fprintf(stderr, "docgen: cannot write %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
