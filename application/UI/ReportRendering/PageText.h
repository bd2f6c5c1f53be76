#pragma once
// What a report page draws, kept as text for assistive tools: the lines of text in the order the
// page draws them (texts drawn one after the other on one baseline make one line), and its
// tables with their cells by row and column and their header rows, in their place among the
// lines. It is taken from the drawing itself: every text of the report pages goes through
// reportdraw::showTextHere, and a page marks where a table is drawn (PageText::Grid); the
// table's rows and columns are where its texts stand.
//
//   PageText text;
//   { PageText::Recording recording(text, cr); model.drawPage(request); }
//   for (const PageText::Block& block : text.blocks()) ...
//
// Places are in the user space of the context at the start of the recording (a page view's own
// coordinates). A recording collects what its own thread draws (a print drawing pages on another
// thread meanwhile adds nothing to it); outside a recording the calls cost a test.
#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

class PageText {
 public:
  struct Box {
    double x = 0, y = 0, width = 0, height = 0;
  };
  // A cell of a table: its text and where the text is (empty for a cell without text).
  struct Cell {
    std::string text;
    Box box;
  };
  // A line of text, or a table: its rows of cells, of which the first (`headerRows` 1) heads
  // the columns, one header cell per column holding all the heading drawn over it.
  struct Block {
    std::string line;
    std::vector<std::vector<Cell>> rows;
    int headerRows = 0;
    Box box;
    std::string caption;  // what a table is called, where the page names it
    bool isTable() const { return !rows.empty(); }
  };

  const std::vector<Block>& blocks() const { return blocks_; }
  void clear() { blocks_.clear(); }
  // Every line, and every table row by row (cells separated by " | "), one per line: what a
  // tool reads from top to bottom.
  std::string plainText() const;

  // Collects into `into` what is drawn on `cr` until it ends (the earlier contents are
  // replaced). A recording inside another one leaves the outer one collecting.
  class Recording {
   public:
    Recording(PageText& into, cairo_t* cr);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

   private:
    bool active_ = false;
  };

  // The texts drawn while a grid lives make one table; those drawn before headerDone() are its
  // header rows. Its rows are the texts' baselines; its columns come from its fullest row: each
  // other text goes under the last of them that stands at or before it (a header text under the
  // nearest), and texts left or right of that row's span make columns of their own (a row's
  // label, its totals). A grid inside another adds to the outer one.
  class Grid {
   public:
    // `caption`: what the table is called ("Historical Trends"), for assistive tools.
    explicit Grid(std::string caption = {});
    ~Grid();
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

   private:
    bool active_ = false;
  };
  // The texts drawn so far in the grid are its headers.
  static void headerDone();

  // While a span lives, the header texts drawn head every column that stands between `left` and
  // `right` (in the user space of `cr`): a heading over several columns ("Before meal" over its
  // reading, carbohydrates and insulin) belongs to each of them.
  class Span {
   public:
    Span(cairo_t* cr, double left, double right);
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

   private:
    bool active_ = false;
  };

  // `text` is being shown at the current point of `cr` in its current font (no effect outside
  // a recording).
  static void shown(cairo_t* cr, std::string_view text);

 private:
  struct Piece {
    std::string text;
    Box box;
    double baseline = 0;
    bool header = false;
    bool spans = false;  // heads every column between spanLeft and spanRight
    double spanLeft = 0, spanRight = 0;
  };
  void addLine(const Piece& piece);
  void addGrid(std::vector<Piece> pieces);
  static void foldHeader(Block& table);
  static Box pageBox(cairo_t* cr, std::string_view text, double* baseline);
  // A point of `cr`'s user space in the recording's page space.
  static void toPage(cairo_t* cr, double& x, double& y);

  std::vector<Block> blocks_;
  cairo_matrix_t toPage_{};  // from device space to the recording's user space
  bool lineOpen_ = false;
  double lastBaseline_ = 0, lastEnd_ = 0;
  bool inGrid_ = false;
  std::vector<Piece> gridPieces_;
  std::string gridCaption_;
  bool inSpan_ = false;
  double spanLeft_ = 0, spanRight_ = 0;
};
