#pragma once
// What a report page draws, kept as text for assistive tools: the lines of text in the order the
// page draws them (texts drawn one after the other on one baseline make one line), and its
// tables with their cells by row and column, in their place among the lines. The lines are taken
// from the drawing itself: every text of the report pages goes through reportdraw::showTextHere.
// A table is the page's own plan: the page opens it with its columns (PageText::Table) and says
// where each text it draws goes (PageText::Place), so the table has the rows and columns the page
// draws, wherever its texts happen to stand.
//
//   PageText text;
//   { PageText::Recording recording(text, cr); model.drawPage(request); }
//   for (const PageText::Block& block : text.blocks()) ...
//
// Places are in the user space of the context at the start of the recording (a page view's own
// coordinates). A recording collects what its own thread draws (a print drawing pages on another
// thread meanwhile adds nothing to it); outside a recording the calls cost a test.
#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PageText {
 public:
  struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
  };
  // A cell of a table: its text and where the page shows it (its grid cell, else its text).
  struct Cell {
    std::string text;
    Box box;
  };
  // A line of text, or a table: its rows of cells, the first of which holds the columns'
  // headings; every row has one cell per column.
  struct Block {
    std::string line;
    std::vector<std::vector<Cell>> rows;
    Box box;
    std::string caption;  // what a table is called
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

  // A table of the page, `columns` wide and called `caption`, in its place among the lines where
  // it is opened. Its row 0 holds the headings; it has as many rows as the places the page drew
  // into reach, empty ones included. Several tables may be open at once (a page that draws its
  // tables' parts in turns). Outside a recording it keeps nothing.
  class Table {
   public:
    Table(std::string caption, int columns);
    ~Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // The heading of `column`, for a heading the page draws once for several tables (the
    // logbook's hours over every day) or does not draw (a column of row labels).
    void setHeading(int column, std::string_view text);
    // The text of a cell that the page shows once for several tables (a meal window's day,
    // drawn at the left of the row of all three windows).
    void setText(int row, int column, std::string_view text);

   private:
    friend class PageText;
    Cell* cell(int row, int column);

    PageText* page_ = nullptr;  // the recording's, null outside one
    size_t block_ = 0;
    int columns_ = 0;
  };

  // While a place lives, what the page draws goes into a table's cells: a text shown, into cell
  // (row, column); a cell a grid draws (GridCell (r, c)), into (row + r, column + c); with
  // `spots`, all of it into each of them (a heading over several columns); with a `map`, into the
  // cells it names for (r, c) (a text shown is a grid's (0, 0)): none for a cell that is no cell
  // of the table, several for a heading over several columns.
  class Place {
   public:
    using Spots = std::vector<std::pair<int, int>>;  // (row, column) of the table
    using Map = std::function<Spots(int row, int column)>;
    Place(Table& table, int row, int column);
    Place(Table& table, Spots spots);
    Place(Table& table, Map map);
    // The map of a grid whose first row's cell is (row, column) and whose other rows are blank
    // lines of that one row (a label drawn over several lines' height): into no cell.
    static Map firstRowOnly(int row, int column);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    friend class PageText;
    Table* table_;
    Map map_;
    Place* outer_ = nullptr;
  };

  // A cell of a grid being drawn, (row, column) of its grid, over the rectangle (x, y, width,
  // height) of `cr`'s user space: inside a place the texts shown while it lives go where the place
  // puts that cell, and the cell's rectangle is where they are (also when it shows none).
  class GridCell {
   public:
    GridCell(cairo_t* cr, int row, int column, double x, double y, double width, double height);
    // A cell without a rectangle of its own: its texts give its place.
    GridCell(int row, int column);
    ~GridCell();
    GridCell(const GridCell&) = delete;
    GridCell& operator=(const GridCell&) = delete;

   private:
    void enter(int row, int column, const Box* box);
    bool active_ = false;
    Place::Spots spots_;
    const Place::Spots* outer_ = nullptr;
  };

  // While one lives, what is drawn is no text to read: a decoration whose words the tables'
  // headings already say (a band's "Time of day" across the hours).
  class Unread {
   public:
    Unread();
    ~Unread();
    Unread(const Unread&) = delete;
    Unread& operator=(const Unread&) = delete;

   private:
    bool outer_ = false;
  };

  // `text` is being shown at the current point of `cr` in its current font (no effect outside
  // a recording).
  static void shown(cairo_t* cr, std::string_view text);

 private:
  struct Piece {
    std::string text;
    Box box;
    double baseline = 0;
  };
  void addLine(const Piece& piece);
  // Gives a cell without a place of its own the place of its column and row.
  static void placeEmptyCells(Block& table);
  static Box pageBox(cairo_t* cr, std::string_view text, double* baseline);
  // A point of `cr`'s user space in the recording's page space.
  static void toPage(cairo_t* cr, double& x, double& y);
  static Box pageRect(cairo_t* cr, double x, double y, double width, double height);

  std::vector<Block> blocks_;
  cairo_matrix_t toPage_{};  // from device space to the recording's user space
  bool lineOpen_ = false;
  double lastBaseline_ = 0, lastEnd_ = 0;
};
