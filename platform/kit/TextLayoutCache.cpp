/*
 * Turns a styled text into a Pango layout, and does that work once per distinct request. layout()
 * writes everything that affects the result into a byte string, looks it up among this thread's
 * entries, and only on a miss creates, configures and stores a new layout. Entries sit in a list
 * ordered by last use, while a map from key to list position makes the lookup quick. The list
 * holds the reference to each layout, so the pointer handed out is borrowed and a later call that
 * evicts or clears the entry may free it.
 */
#include "TextLayoutCache.h"

#include <pango/pangocairo.h>

#include <cstring>
#include <list>
#include <string>
#include <unordered_map>

namespace kit {
namespace {

PangoAlignment pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Center: return PANGO_ALIGN_CENTER;
    case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
  }
}

// Applies the style to a layout; width <= 0 lays the text out on one unbounded line.
void configure(PangoLayout* layout, const AttributedString& text, const TextStyle& style, double width,
               bool oneLine) {
  // The description is a copy that belongs to this function. Pango copies it again when it is set,
  // so it is freed at once.
  PangoFontDescription* description = style.font.pangoDescription();
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.text().c_str(), static_cast<int>(text.text().size()));
  PangoAttrList* attributes = text.pangoAttributes();
  pango_layout_set_attributes(layout, attributes);
  // The layout took its own reference to the list, so the one held here is given back.
  pango_attr_list_unref(attributes);
  pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
  if (oneLine && style.lineBreak != LineBreak::WordWrap && style.lineBreak != LineBreak::CharWrap) {
    pango_layout_set_height(layout, -1);  // one line; the ellipsis keeps it inside the width
  }
  // Without a width there is nothing to wrap or shorten against, so the line break modes below are
  // skipped.
  if (width <= 0) return;
  // Pango counts in units of 1/PANGO_SCALE, with a scale of 1024: a width of 100.5 becomes 102912.
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  switch (style.lineBreak) {
    case LineBreak::WordWrap: pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR); break;
    case LineBreak::CharWrap: pango_layout_set_wrap(layout, PANGO_WRAP_CHAR); break;
    // Takes back the width set above, so the text neither wraps nor gets an ellipsis.
    case LineBreak::Clip: pango_layout_set_width(layout, -1); break;
    case LineBreak::TruncateTail: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END); break;
    case LineBreak::TruncateHead: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_START); break;
    case LineBreak::TruncateMiddle: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE); break;
  }
}

// Everything configure() reads, as bytes: two texts that lay out alike have equal keys.
class KeyWriter {
 public:
  template <typename T>
  void value(const T& v) {
    // Copies the raw bytes, so T must be a plain value without padding or pointers; otherwise
    // equal values could give different keys.
    key_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void text(const std::string& s) {
    // The length goes first so that neighbouring strings cannot run together: "ab" then "c"
    // differs from "a" then "bc".
    value(s.size());
    key_ += s;
  }
  void font(const Font& f) {
    text(f.family());
    value(f.size());
    value(f.bold());
    value(f.italic());
  }
  void color(const Color& c) {
    value(c.red);
    value(c.green);
    value(c.blue);
    value(c.alpha);
  }
  std::string take() { return std::move(key_); }

 private:
  std::string key_;
};

std::string keyOf(const AttributedString& text, const TextStyle& style, double width, bool oneLine) {
  KeyWriter k;
  k.text(text.text());
  for (const AttributedString::Run& run : text.runs()) {
    k.value(run.start);
    k.value(run.length);
    const TextAttributes& a = run.attributes;
    // One byte tells which optional attributes the run has, and so which values follow it. A run
    // with a font and an underline writes 1 + 8 = 9 and then just the font; the underline is
    // carried by its bit alone. An attribute added to configure()'s input must be added here too,
    // or texts that differ in it would share a layout.
    k.value(static_cast<char>((a.font ? 1 : 0) | (a.color ? 2 : 0) | (a.background ? 4 : 0) | (a.underline ? 8 : 0)));
    if (a.font) k.font(*a.font);
    if (a.color) k.color(*a.color);
    if (a.background) k.color(*a.background);
  }
  k.font(style.font);
  k.value(style.alignment);
  k.value(style.lineBreak);
  k.value(width);
  k.value(oneLine);
  return k.take();
}

// What a layout was last brought up to: the surface kind and the transformation without its
// offsets. Text is laid out without hinting, so moving it changes nothing; anything else brings
// the layout up to the new context (and lays it out again).
struct Target {
  cairo_surface_type_t surface;
  double xx, yx, xy, yy;
  bool operator==(const Target&) const = default;
};

Target targetOf(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return Target{cairo_surface_get_type(cairo_get_target(cr)), m.xx, m.yx, m.xy, m.yy};
}

// Most recently used first.
class Cache {
 public:
  ~Cache() { clear(); }

  // The kept layout of `key` brought up to `cr`, or null.
  PangoLayout* find(const std::string& key, cairo_t* cr) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Splicing moves the node to the front without copying it, so the iterator kept in index_
    // stays valid.
    order_.splice(order_.begin(), order_, found->second);
    Entry& entry = *found->second;
    const Target target = targetOf(cr);
    if (!(target == entry.target)) {
      pango_cairo_update_layout(cr, entry.layout);
      entry.target = target;
    }
    return entry.layout;
  }

  // Takes over the caller's reference to the layout. The key must not be present yet, which
  // layout() ensures by adding only after find() failed.
  void add(std::string key, PangoLayout* layout, cairo_t* cr) {
    if (order_.size() >= TextLayoutCache::kCapacity) {
      g_object_unref(order_.back().layout);
      // The index entry goes first, because the key it is looked up by lives in the list node that
      // pop_back() destroys.
      index_.erase(order_.back().key);
      order_.pop_back();
    }
    order_.push_front(Entry{std::move(key), layout, targetOf(cr)});
    // The parameter was moved from, so the key is read back from the new entry.
    index_.emplace(order_.front().key, order_.begin());
  }

  size_t size() const { return order_.size(); }

  void clear() {
    for (Entry& entry : order_) g_object_unref(entry.layout);
    order_.clear();
    index_.clear();
  }

 private:
  struct Entry {
    std::string key;
    PangoLayout* layout;
    Target target;
  };
  std::list<Entry> order_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

Cache& cache() {
  // One cache per thread needs no lock, and its destructor releases the layouts when the thread
  // ends.
  static thread_local Cache perThread;
  return perThread;
}

}  // namespace

PangoLayout* TextLayoutCache::layout(cairo_t* cr, const AttributedString& text, const TextStyle& style,
                                     double width, bool oneLine) {
  std::string key = keyOf(text, style, width, oneLine);
  if (PangoLayout* kept = cache().find(key, cr)) return kept;
  PangoLayout* layout = Graphics::createLayout(cr);
  configure(layout, text, style, width, oneLine);
  cache().add(std::move(key), layout, cr);
  return layout;
}

size_t TextLayoutCache::size() { return cache().size(); }

void TextLayoutCache::clear() { cache().clear(); }

}  // namespace kit
