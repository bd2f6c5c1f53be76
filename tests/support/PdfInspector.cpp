#include "PdfInspector.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "BuildPaths.h"
#include "ChildProcess.h"

namespace vantrel_test {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string decodeEntities(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::char_traits<char>::length(entity), character);
    }
  }
  return text;
}

// A folder of its own for the tools' output files, removed with the object holding it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pdfinspector-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace

PdfInspector::PdfInspector(std::string path) : path_(std::move(path)) {
  std::string output;
  const int status = ChildProcess::run("/usr/bin/pdfinfo", {"-f", "1", "-l", "100000", path_}, {}, output);
  if (status != 0) {
    error_ = "pdfinfo failed (" + std::to_string(status) + "): " + output;
    return;
  }
  const std::regex pages(R"(Pages:\s+(\d+))");
  const std::regex size(R"(Page\s+(\d+) size:\s+([0-9.]+) x ([0-9.]+) pts)");
  std::smatch match;
  if (std::regex_search(output, match, pages)) pages_ = std::stoi(match[1]);
  for (std::sregex_iterator it(output.begin(), output.end(), size), end; it != end; ++it) {
    sizes_.push_back({std::stod((*it)[2]), std::stod((*it)[3])});
  }
}

PdfPageSize PdfInspector::pageSize(int page) const {
  if (page < 1 || page > static_cast<int>(sizes_.size())) return {};
  return sizes_[static_cast<size_t>(page - 1)];
}

std::string PdfInspector::text(int page) const {
  ScratchFolder scratch;
  const std::string out = scratch.file("text.txt");
  std::vector<std::string> arguments{"-layout"};
  if (page > 0) arguments.insert(arguments.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  arguments.insert(arguments.end(), {path_, out});
  std::string log;
  if (ChildProcess::run("/usr/bin/pdftotext", arguments, {}, log) != 0) return "";
  return readFile(out);
}

std::vector<std::string> PdfInspector::fontNames() const {
  std::vector<std::string> names;
  std::string output;
  if (ChildProcess::run("/usr/bin/pdffonts", {path_}, {}, output) != 0) return names;
  std::istringstream lines(output);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (++number <= 2) continue;  // the heading and its rule
    std::string name = line.substr(0, line.find(' '));
    const size_t plus = name.find('+');
    if (plus == 6) name = name.substr(plus + 1);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::vector<PdfImageUse> PdfInspector::imageUses() const {
  std::string output;
  std::vector<PdfImageUse> uses;
  if (ChildProcess::run("/usr/bin/pdfimages", {"-list", path_}, {}, output) != 0) return uses;
  // page num type width height color comp bpc enc interp object ID ...
  const std::regex row(R"(^\s*(\d+)\s+\d+\s+(\S+)\s+(\d+)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+\d+)");
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) uses.push_back({std::stoi(m[1]), m[2], std::stoi(m[5]), std::stoi(m[3]), std::stoi(m[4])});
  }
  return uses;
}

std::vector<std::string> PdfInspector::pageTexts() const {
  // pdftotext ends every page with a form feed.
  std::vector<std::string> pages;
  const std::string all = text(0);
  size_t start = 0;
  for (size_t feed = all.find('\f'); feed != std::string::npos; feed = all.find('\f', start)) {
    pages.push_back(all.substr(start, feed - start));
    start = feed + 1;
  }
  if (start < all.size()) pages.push_back(all.substr(start));
  return pages;
}

const std::vector<PdfWord>& PdfInspector::words() const {
  if (words_) return *words_;
  words_.emplace();
  ScratchFolder scratch;
  const std::string out = scratch.file("words.html");
  std::string log;
  if (ChildProcess::run("/usr/bin/pdftotext", {"-bbox", path_, out}, {}, log) != 0) return *words_;
  const std::string html = readFile(out);
  const std::regex item(
      R"re(<page [^>]*>|<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  int page = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), item), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words_->push_back({decodeEntities(m[5]), page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                       std::stod(m[4])});
  }
  return *words_;
}

std::optional<PdfWord> PdfInspector::find(const std::string& text, int page) const {
  for (const PdfWord& word : words()) {
    if (word.text == text && (page == 0 || word.page == page)) return word;
  }
  return std::nullopt;
}

std::optional<PdfWord> PdfInspector::findPhrase(const std::string& phrase, int page) const {
  std::vector<std::string> parts;
  std::istringstream in(phrase);
  for (std::string part; in >> part;) parts.push_back(part);
  if (parts.empty()) return std::nullopt;
  const std::vector<PdfWord>& all = words();
  for (size_t i = 0; i + parts.size() <= all.size(); ++i) {
    bool same = true;
    for (size_t k = 0; same && k < parts.size(); ++k) {
      same = all[i + k].text == parts[k] && all[i + k].page == all[i].page;
    }
    if (!same || (page != 0 && all[i].page != page)) continue;
    PdfWord box = all[i];
    box.text = phrase;
    for (size_t k = 1; k < parts.size(); ++k) {
      const PdfWord& w = all[i + k];
      box.xMin = std::min(box.xMin, w.xMin);
      box.yMin = std::min(box.yMin, w.yMin);
      box.xMax = std::max(box.xMax, w.xMax);
      box.yMax = std::max(box.yMax, w.yMax);
    }
    return box;
  }
  return std::nullopt;
}

bool PdfInspector::renderPage(int page, const std::string& pngPath, int dpi) const {
  const std::string suffix = ".png";
  if (pngPath.size() <= suffix.size() || pngPath.compare(pngPath.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string prefix = pngPath.substr(0, pngPath.size() - suffix.size());
  std::string log;
  return ChildProcess::run("/usr/bin/pdftoppm", {"-png", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                                 std::to_string(page), "-singlefile", path_, prefix},
                           {}, log) == 0 &&
         std::filesystem::exists(pngPath);
}

std::string PdfInspector::artefactFolder(const std::string& name) {
  const std::string folder = vantrel_test::artefactsDir() + "/" + name;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

namespace {

// Calls `visit(r, g, b)` for every pixel of the picture; false when it cannot be read.
template <typename Visit>
bool forEachPixel(const std::string& pngPath, int& width, int& height, Visit visit) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(pngPath.c_str());
  const bool read = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
  if (read) {
    cairo_surface_flush(image);
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = row[x];
        visit(x, y, static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
              static_cast<int>(pixel & 0xff));
      }
    }
  }
  cairo_surface_destroy(image);
  return read;
}

}  // namespace

PictureColours pictureColours(const std::string& pngPath) {
  PictureColours colours;
  colours.read = forEachPixel(pngPath, colours.width, colours.height, [&](int, int, int r, int g, int b) {
    const int spread = std::max({r, g, b}) - std::min({r, g, b});
    colours.largestSpread = std::max(colours.largestSpread, spread);
    if (spread > 24) ++colours.colouredPixels;
    if (r < 250 || g < 250 || b < 250) ++colours.inkedPixels;
  });
  return colours;
}

long pixelAt(const std::string& pngPath, int x, int y) {
  long found = -1;
  int width = 0, height = 0;
  forEachPixel(pngPath, width, height, [&](int px, int py, int r, int g, int b) {
    if (px == x && py == y) found = (static_cast<long>(r) << 16) | (g << 8) | b;
  });
  return found;
}

long countPixels(const std::string& pngPath, int x, int y, int width, int height,
                 const std::function<bool(long colour)>& match) {
  long count = 0;
  int w = 0, h = 0;
  forEachPixel(pngPath, w, h, [&](int px, int py, int r, int g, int b) {
    if (px >= x && px < x + width && py >= y && py < y + height && match((static_cast<long>(r) << 16) | (g << 8) | b))
      ++count;
  });
  return count;
}

long countPixelsAround(const std::string& pngPath, const PdfWord& word, int dpi, double margin,
                       const std::function<bool(long colour)>& match) {
  const double scale = dpi / 72.0;
  const int x = static_cast<int>(scale * (word.xMin - margin)), y = static_cast<int>(scale * word.yMin);
  const int width = static_cast<int>(scale * (word.xMax - word.xMin + 2 * margin));
  const int height = static_cast<int>(scale * (word.yMax - word.yMin));
  return countPixels(pngPath, x, y, width, height, match);
}

bool nearColour(long colour, long wanted, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((colour >> shift) & 0xff) - static_cast<int>((wanted >> shift) & 0xff)) > tolerance)
      return false;
  }
  return true;
}

std::vector<std::string> PdfInspector::crossingWords(int page, double lineGap) const {
  constexpr double kPoint = 1;
  const auto cross = [lineGap](const PdfWord& a, const PdfWord& b) {
    return a.xMin < b.xMax + kPoint && b.xMin < a.xMax + kPoint && a.yMin < b.yMax + lineGap && b.yMin < a.yMax + lineGap;
  };
  std::vector<PdfWord> upright;
  for (const PdfWord& w : words()) {
    // The side panel's turned texts have boxes taller than wide.
    if (w.page == page && w.xMax - w.xMin >= 0.5 * (w.yMax - w.yMin)) upright.push_back(w);
  }
  std::vector<std::string> crossing;
  for (size_t i = 0; i < upright.size(); ++i) {
    for (size_t j = i + 1; j < upright.size(); ++j) {
      if (cross(upright[i], upright[j])) crossing.push_back(upright[i].text + " / " + upright[j].text);
    }
  }
  return crossing;
}

std::string asPdfText(std::string text) {
  for (size_t at; (at = text.find("\u00a0")) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

}  // namespace vantrel_test
