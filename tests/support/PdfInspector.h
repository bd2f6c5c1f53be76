#pragma once
// Reads a PDF back the way a person would check it, through poppler's tools: page count and
// page sizes (pdfinfo), the text as laid out and every word with its box (pdftotext), and a
// picture of a page (pdftoppm) whose colours can be examined. Pictures are kept as artefacts
// under the build folder so that a person can look at them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel_test {

// A word and its box in PDF points: x to the right, y down from the top of the page.
struct PdfWord {
  std::string text;
  int page = 0;  // from 1
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;

  // The box is as high as the font is large (for unturned text).
  double fontSize() const { return yMax - yMin; }
  // The baseline of unturned text in the tests' pinned font (Nimbus Sans): the box reaches
  // 0.271 of the font size below it.
  double baseline() const { return yMax - 0.271 * fontSize(); }
};

struct PdfPageSize {
  double width = 0, height = 0;
};

// A picture drawn on a page (pdfimages -list): the PDF object that holds it, so that a picture
// embedded once and drawn on every page shows the same object on each.
struct PdfImageUse {
  int page = 0;      // from 1
  std::string type;  // "image", or "smask" for a picture's transparency
  int object = 0;
  int width = 0, height = 0;
};

class PdfInspector {
 public:
  explicit PdfInspector(std::string path);

  // False when the file could not be read by pdfinfo; error() tells why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  int pageCount() const { return pages_; }
  // Size of page `page` (from 1), in points.
  PdfPageSize pageSize(int page = 1) const;
  // The text of one page (0: all pages) laid out as on the page (pdftotext -layout).
  std::string text(int page = 0) const;
  // The text of every page in one pass, as text() lays it out; element 0 is page 1.
  std::vector<std::string> pageTexts() const;
  // Every word with its box, in page order (pdftotext -bbox).
  const std::vector<PdfWord>& words() const;
  // The first word that equals `text` (on `page`, 0: any page).
  std::optional<PdfWord> find(const std::string& text, int page = 0) const;
  // The first run of consecutive words equal to the blank-separated words of `phrase`, as one
  // box around them.
  std::optional<PdfWord> findPhrase(const std::string& phrase, int page = 0) const;

  // Every pair of upright words of page `page` whose boxes come closer than a point side by side
  // and closer than `lineGap` one above the other, as "a / b" texts: on one line the blank
  // between two words of a phrase is wider than a point, so such words run into each other.
  // Lines set as tightly as their font size keep boxes that touch: a lineGap of 0 lets them be.
  std::vector<std::string> crossingWords(int page, double lineGap = 1) const;

  // The fonts the file embeds, by name without a subset's prefix ("NimbusSans-Bold"), as
  // pdffonts lists them.
  std::vector<std::string> fontNames() const;

  // Every picture drawn on every page, in page order.
  std::vector<PdfImageUse> imageUses() const;

  // Renders page `page` as a PNG at `dpi` to `pngPath`; false when pdftoppm failed.
  bool renderPage(int page, const std::string& pngPath, int dpi = 72) const;

  // The folder for a test's artefacts: <build>/artefacts/<name>, created when missing.
  static std::string artefactFolder(const std::string& name);

 private:
  std::string path_;
  std::string error_;
  int pages_ = 0;
  std::vector<PdfPageSize> sizes_;
  mutable std::optional<std::vector<PdfWord>> words_;
};

// Colours of a PNG picture (such as a rendered page).
struct PictureColours {
  bool read = false;
  int width = 0, height = 0;
  // Largest difference between the strongest and the weakest of red, green and blue of any
  // pixel: 0 for a picture in greys only.
  int largestSpread = 0;
  // Pixels whose spread is above 24 (clearly coloured, not a grey with rounding noise).
  long colouredPixels = 0;
  // Pixels that are not white.
  long inkedPixels = 0;
};
PictureColours pictureColours(const std::string& pngPath);
// The colour of one pixel of a PNG picture as 0xRRGGBB (-1 when it cannot be read).
long pixelAt(const std::string& pngPath, int x, int y);
// Pixels of a PNG picture in the rectangle (x, y, width, height) whose colour (0xRRGGBB) matches.
long countPixels(const std::string& pngPath, int x, int y, int width, int height,
                 const std::function<bool(long colour)>& match);
// Pixels of a page picture rendered at `dpi` whose colour matches, in the box of `word` widened by
// `margin` points to the left and right: the fill of the cell the word is written in.
long countPixelsAround(const std::string& pngPath, const PdfWord& word, int dpi, double margin,
                       const std::function<bool(long colour)>& match);
// True when each of red, green and blue of `colour` is within `tolerance` of `wanted`'s.
bool nearColour(long colour, long wanted, int tolerance = 4);
// `text` as the PDF's text comes out: a no-break space (between a figure and its unit) as a space.
std::string asPdfText(std::string text);

}  // namespace vantrel_test
