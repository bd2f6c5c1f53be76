/*
 * Turns HTML into plain text in two passes. plainText() walks the source once and writes text,
 * decoded references and marks for line and paragraph ends into a raw string; tidy() then turns
 * the marks into line breaks and collapses the blanks. A tag can therefore drop a mark without
 * knowing what stands around it. Nesting is not tracked, so a missing end tag of a paragraph or
 * list does not upset the result.
 */
#include "UpdateDescriptionText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` must be lower case, as only the text is lowered, and `at` must not lie beyond the text,
// or the subtraction wraps around.
bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lowerAscii(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The tag's lower-case name: "<P class=x>" and "</p>" give "p".
std::string tagName(std::string_view tag) {
  // Stops at the first character that is no letter or digit: "<br/>" gives "br", and "<!DOCTYPE
  // html>" gives an empty name that matches no block.
  size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && ((tag[i] >= 'a' && tag[i] <= 'z') || (tag[i] >= 'A' && tag[i] <= 'Z') ||
                            (tag[i] >= '0' && tag[i] <= '9'))) {
    name += lowerAscii(tag[i++]);
  }
  return name;
}

bool endsLine(const std::string& name) {
  static const char* const kBlocks[] = {"p", "br", "div", "li", "ul", "ol", "tr", "table", "h1", "h2", "h3",
                                        "h4", "h5", "h6", "title", "body", "html", "hr"};
  for (const char* block : kBlocks) {
    if (name == block) return true;
  }
  return false;
}

// Control codes become blanks so that a reference such as "&#2;" or "&#10;" cannot forge one of
// the marks that tidy() reads. Zero, surrogates and codes beyond Unicode become U+FFFD. Example:
// 0xE9 takes the two-byte branch and gives 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x20 || code == 0x7F) code = ' ';
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes the reference at `at` ("&amp;", "&#233;", "&#xE9;") into `out`; its length, or 0
// when it is none.
size_t decodeReference(std::string_view text, size_t at, std::string& out) {
  // The limit keeps a bare "&" from reaching for a semicolon far behind it; "&#x10FFFF;" has its
  // semicolon at distance 9 and fits. After a 0 the caller writes the "&" as ordinary text.
  size_t end = text.find(';', at);
  if (end == std::string_view::npos || end - at > 10) return 0;
  std::string_view body = text.substr(at + 1, end - at - 1);
  if (body.size() >= 2 && body[0] == '#') {
    bool hex = body[1] == 'x' || body[1] == 'X';
    std::string digits(body.substr(hex ? 2 : 1));
    // Seven digits are at most 0xFFFFFFF, which fits 32 bits, so neither strtoul nor the cast
    // below can overflow.
    if (digits.empty() || digits.size() > 7) return 0;
    char* stop = nullptr;
    unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    // strtoul accepts a sign and stops quietly at a wrong digit; both are refused here, so
    // "&#12a;" stays as written.
    if (*stop != '\0' || digits[0] == '-' || digits[0] == '+') return 0;
    appendUtf8(out, static_cast<uint32_t>(code));
    return end - at + 1;
  }
  static const struct {
    std::string_view name;
    uint32_t code;
  } kNamed[] = {{"amp", '&'},     {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
                {"nbsp", 0xA0},   {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
                {"ndash", 0x2013}, {"mdash", 0x2014}, {"bull", 0x2022},  {"deg", 0xB0},     {"euro", 0x20AC}};
  for (const auto& entry : kNamed) {
    if (body == entry.name) {
      // A no-break space written by name becomes a plain blank, which tidy() can then collapse and
      // trim.
      appendUtf8(out, entry.code == 0xA0 ? ' ' : entry.code);
      return end - at + 1;
    }
  }
  return 0;
}

// Marks in the raw text: a line end, and a paragraph end (a blank line).
constexpr char kLineEnd = '\n';
// Cannot come from the source itself: plainText() and appendUtf8() both turn control characters
// into blanks.
constexpr char kParagraphEnd = '\x02';

// Collapses blanks, trims each line and keeps at most one empty line between paragraphs.
std::string tidy(const std::string& raw) {
  std::string out;
  std::string line;
  int pending = 0;  // 1: a line end before the next line, 2: a blank line
  for (char c : raw) {
    if (c == kLineEnd || c == kParagraphEnd) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // The break is written before a line, not after it, so the text neither starts nor ends with
      // one. Two paragraphs "One" and "Two" come in with two marks between them; the second finds
      // an empty line and only keeps pending at 2, which gives "One", a blank line, "Two".
      if (!line.empty()) {
        if (!out.empty()) out += pending >= 2 ? "\n\n" : "\n";
        out += line;
        line.clear();
        pending = 0;
      }
      // The stronger mark wins, so a line end after a paragraph end keeps the blank line. Two line
      // ends in a row stay at 1 and make no blank line.
      pending = std::max(pending, c == kParagraphEnd ? 2 : 1);
    } else if (c == ' ') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The last line may have no mark behind it and is added here by the same rule.
  if (!line.empty()) out += (out.empty() ? "" : (pending >= 2 ? "\n\n" : "\n")) + line;
  return out;
}

}  // namespace

std::string UpdateDescriptionText::plainText(std::string_view html) {
  std::string raw;
  size_t i = 0;
  while (i < html.size()) {
    // Works on bytes. "<" and "&" do not occur inside a multi-byte UTF-8 character, so bytes from
    // 0x80 up are copied unchanged.
    char c = html[i];
    if (c == '<') {
      // Must come before the general tag case, because a comment may hold a ">" that does not end
      // it.
      if (startsWithNoCase(html, i, "<!--")) {
        size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      size_t end = html.find('>', i);
      if (end == std::string_view::npos) break;  // an unfinished tag shows nothing
      std::string_view tag = html.substr(i, end - i + 1);
      std::string name = tagName(tag);
      i = end + 1;
      bool closing = tag.size() > 1 && tag[1] == '/';
      // The contents are skipped up to the matching end tag, as a "<" in a script starts no tag.
      // Without an end tag the rest of the text is dropped.
      if (!closing && (name == "script" || name == "style")) {
        std::string closer = "</" + name;
        size_t stop = i;
        while (stop < html.size() && !startsWithNoCase(html, stop, closer)) ++stop;
        size_t after = html.find('>', stop);
        i = after == std::string_view::npos ? html.size() : after + 1;
        continue;
      }
      // Opening and closing tags both leave a mark, so a paragraph is set apart even when its end
      // tag is missing.
      if (name == "p" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'))
        raw += kParagraphEnd;
      else if (endsLine(name))
        raw += kLineEnd;
      // Follows the line end that endsLine() has just caused, so the dash begins a new line.
      if (name == "li" && !closing) raw += "- ";
      continue;
    }
    // The decoded text is not read again: "&amp;lt;" gives "&lt;" and not "<".
    if (c == '&') {
      size_t used = decodeReference(html, i, raw);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    // Line ends and other control characters of the source are blanks.
    raw += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    ++i;
  }
  return tidy(raw);
}
