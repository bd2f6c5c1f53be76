/*
 * Splits plain text into blocks and draws them into a PDF, as two separate steps. parse walks the
 * text once, gathering paragraph lines in a buffer that flush turns into a block when the
 * paragraph ends. writePdf lays out each block with one shared Pango layout and moves a running y,
 * in points, down the page line by line.
 */
#include "TextDocument.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <sstream>

namespace {

constexpr double kPageWidth = 612, kPageHeight = 792;  // US Letter, points
constexpr double kMargin = 72;
constexpr double kBlockGap = 10;

const char* fontOf(TextDocument::Block::Kind kind) {
  switch (kind) {
    case TextDocument::Block::Title: return "Helvetica Bold 16";
    case TextDocument::Block::Heading: return "Helvetica Bold 11";
    default: return "Helvetica 10";
  }
}

// Empty text adds no block, so repeated blank lines or a bare "## " leave nothing behind; clearing
// readies the buffer for the next paragraph.
void flush(std::vector<TextDocument::Block>& blocks, TextDocument::Block::Kind kind, std::string& text) {
  if (!text.empty()) blocks.push_back({kind, text});
  text.clear();
}

}  // namespace

std::vector<TextDocument::Block> TextDocument::parse(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string line, paragraph;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      blocks.push_back({Block::Title, line});
      first = false;
    } else if (line.empty()) {
      flush(blocks, Block::Paragraph, paragraph);
    } else if (line.rfind("## ", 0) == 0) {
      flush(blocks, Block::Paragraph, paragraph);
      std::string heading = line.substr(3);
      flush(blocks, Block::Heading, heading);
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + line;
    }
  }
  // Text that ends without a blank line still has its last paragraph in the buffer.
  flush(blocks, Block::Paragraph, paragraph);
  return blocks;
}

bool TextDocument::writePdf(const std::vector<Block>& blocks, const std::string& path, std::string& error) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Pango counts in 1/PANGO_SCALE of a point; 612 - 2 * 72 leaves 468 points for the text.
  pango_layout_set_width(layout, static_cast<int>((kPageWidth - 2 * kMargin) * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  double y = kMargin;
  for (const Block& block : blocks) {
    PangoFontDescription* font = pango_font_description_from_string(fontOf(block.kind));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, block.text.c_str(), -1);
    // Line by line, so that a long paragraph runs on to the next page.
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    bool firstLine = true;
    do {
      PangoRectangle extent;
      pango_layout_iter_get_line_extents(lines, nullptr, &extent);
      const double height = extent.height / double(PANGO_SCALE);
      // Pango measures the baseline from the layout's top; less the line's own top, it becomes an
      // offset from y, whatever page the line is on.
      const double baseline = (pango_layout_iter_get_baseline(lines) - extent.y) / double(PANGO_SCALE);
      // A heading stays with the first lines of the paragraph after it.
      const double room = firstLine && block.kind != Block::Paragraph ? height * 4 : height;
      if (y + room > kPageHeight - kMargin) {
        cairo_show_page(cr);
        y = kMargin;
      }
      cairo_move_to(cr, kMargin, y + baseline);
      pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(lines));
      y += height;
      firstLine = false;
    } while (pango_layout_iter_next_line(lines));
    y += kBlockGap;
    pango_layout_iter_free(lines);
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the status must be read after it to cover write
  // failures.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}
