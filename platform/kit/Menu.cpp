/*
 * Keeps a tree of menus and items: a menu shares ownership of its items and an item of its
 * submenu, while plain pointers (menu_, parentItem_) lead back up. A change to what is shown
 * climbs those pointers to the root, and the application hears of it only when the root is its
 * main menu. Key equivalents are searched down the tree; mnemonics are shared out within one menu.
 */
#include "Menu.h"

#include <glib.h>

#include <algorithm>

#include "Application.h"
#include "TextCase.h"

namespace kit {

MenuItem::MenuItem(std::string title, Action action, std::string keyEquivalent, unsigned keyModifiers)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)),
      keyModifiers_(keyModifiers) {}

std::shared_ptr<MenuItem> MenuItem::separator() {
  auto item = std::make_shared<MenuItem>("");
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

void MenuItem::changed() {
  if (menu_) menu_->changed();
}

void MenuItem::setTitle(const std::string& title) {
  // The same text still counts as a change while a letter is marked, because a plain title drops
  // the mark.
  if (title == title_ && mnemonicOffset_ == std::string::npos) return;
  title_ = title;
  mnemonic_.clear();
  mnemonicOffset_ = std::string::npos;
  changed();
}

namespace {
// Gives `field` the value `value`; false when it held it already. A setter that changes nothing
// tells no one: the menu bar shown is not touched.
template <typename T>
bool replaced(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

std::string& titleLanguage() {
  static std::string language;
  return language;
}

// One character of UTF-8 text in lower case, by the rules of the titles' language.
std::string lowerCharacter(const char* at) {
  // `at` must point at the first byte of a character in valid UTF-8, as the character's length is
  // read from that byte.
  return textcase::lower(std::string_view(at, static_cast<size_t>(g_utf8_next_char(at) - at)), titleLanguage());
}

}  // namespace

// A mnemonic already stored by setMarkedTitle() keeps the lower case it was given, which is why
// the language has to come first.
void MenuItem::setTitleLanguage(const std::string& language) { titleLanguage() = language; }

// Copies the text without its marks and notes where the first marked letter lands. "Save && E&xit"
// becomes "Save & Exit" with offset 8, the "x"; later marks are removed but do not count.
void MenuItem::setMarkedTitle(const std::string& marked) {
  std::string title;
  size_t offset = std::string::npos;
  for (size_t i = 0; i < marked.size(); ++i) {
    // An "&" at the very end has no letter to mark and stays in the title.
    if (marked[i] == '&' && i + 1 < marked.size()) {
      ++i;  // the mark is not shown; the letter after it is
      if (marked[i] != '&' && offset == std::string::npos) offset = title.size();
    }
    title += marked[i];
  }
  // The title is validated before a character is read at the offset. A mark on anything but a
  // letter or digit is dropped, and the title is kept without a mnemonic.
  if (offset == std::string::npos || !g_utf8_validate(title.c_str(), static_cast<gssize>(title.size()), nullptr) ||
      !g_unichar_isalnum(g_utf8_get_char(title.c_str() + offset))) {
    offset = std::string::npos;
  }
  if (title == title_ && offset == mnemonicOffset_) return;
  title_ = title;
  mnemonic_ = offset == std::string::npos ? std::string() : lowerCharacter(title.c_str() + offset);
  mnemonicOffset_ = offset;
  changed();
}

void MenuItem::setEnabled(bool enabled) {
  if (replaced(enabled_, enabled)) changed();
}
void MenuItem::setHidden(bool hidden) {
  if (replaced(hidden_, hidden)) changed();
}
void MenuItem::setState(int state) {
  const bool marked = mark_ == Mark::None && replaced(mark_, Mark::Check);
  // The state is replaced on the left of the "||" so that it is stored even when `marked` is
  // already true; the other way round the new state would be lost.
  if (replaced(state_, state) || marked) changed();
}
void MenuItem::setMark(Mark mark) {
  if (replaced(mark_, mark)) changed();
}

void MenuItem::setKeyEquivalent(const std::string& key, unsigned modifiers) {
  if (key == keyEquivalent_ && modifiers == keyModifiers_) return;
  keyEquivalent_ = key;
  keyModifiers_ = modifiers;
  changed();
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
  // The old submenu may live on with another owner, so it must not keep pointing at this item.
  if (submenu_) submenu_->parentItem_ = nullptr;
  submenu_ = std::move(submenu);
  if (submenu_) submenu_->parentItem_ = this;
  changed();
}

bool MenuItem::performAction() {
  if (!enabled_ || hidden_ || separator_ || !action_) return false;
  action_(*this);
  return true;
}

bool MenuItem::matchesKeyEquivalent(const Event& event) const {
  if (keyEquivalent_.empty() || event.type != EventType::KeyDown) return false;
  // Control and Alt must agree exactly, but Shift counts only when the item asks for it: an item
  // on Control+S also answers to Control+Shift+S.
  const unsigned relevant = ModifierControl | ModifierAlt;
  if ((event.modifiers & relevant) != (keyModifiers_ & relevant)) return false;
  if ((keyModifiers_ & ModifierShift) && !(event.modifiers & ModifierShift)) return false;
  if (keyEquivalent_ == "\x1b") return event.key == Key::Escape;
  // Shortcut letters are compared in ASCII, whatever the session's language.
  return textcase::asciiEqualNoCase(event.characters, keyEquivalent_);
}

Menu::Menu(std::string title) : title_(std::move(title)) {}

void Menu::setTitle(const std::string& title) {
  if (replaced(title_, title)) changed();
}

void Menu::changed() {
  // The climb stops at a menu that hangs on no item, or on an item that is in no menu.
  const Menu* root = this;
  while (root->parentItem_ && root->parentItem_->menu_) root = root->parentItem_->menu_;
  Application& app = Application::shared();
  if (app.mainMenu() == root) app.mainMenuChanged();
}

MenuItem& Menu::addItem(std::shared_ptr<MenuItem> item) {
  insertItem(item, numberOfItems());
  return *item;
}

MenuItem& Menu::addItem(const std::string& title, MenuItem::Action action, const std::string& keyEquivalent) {
  return addItem(std::make_shared<MenuItem>(title, std::move(action), keyEquivalent));
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, int index) {
  if (!item) return;
  // Leaving the old menu comes before the clamp, since it may be this same menu, now one shorter.
  // Moving the first of three items to index 3 leaves two, so the index becomes 2, the end.
  if (item->menu_) item->menu_->removeItem(item.get());
  index = std::clamp(index, 0, numberOfItems());
  item->menu_ = this;
  items_.insert(items_.begin() + index, std::move(item));
  changed();
}

void Menu::removeItem(MenuItem* item) {
  int index = indexOfItem(item);
  if (index >= 0) removeItemAtIndex(index);
}

void Menu::removeItemAtIndex(int index) {
  if (index < 0 || index >= numberOfItems()) return;
  // Others may still hold the item after it is erased, so its way back to this menu is cut first.
  items_[static_cast<size_t>(index)]->menu_ = nullptr;
  items_.erase(items_.begin() + index);
  changed();
}

void Menu::removeAllItems() {
  for (auto& item : items_) item->menu_ = nullptr;
  items_.clear();
  changed();
}

MenuItem* Menu::itemAtIndex(int index) const {
  return (index < 0 || index >= numberOfItems()) ? nullptr : items_[static_cast<size_t>(index)].get();
}

int Menu::indexOfItem(const MenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

MenuItem* Menu::itemWithTag(int tag) const {
  for (auto& item : items_) {
    if (item->tag() == tag) return item.get();
  }
  return nullptr;
}

MenuItem* Menu::itemWithTitle(const std::string& title) const {
  for (auto& item : items_) {
    if (item->title() == title) return item.get();
  }
  return nullptr;
}

MenuItem* Menu::findItemWithTag(int tag) const {
  // The items of this menu are tried before any submenu, so a tag used at both levels finds the
  // nearer item.
  if (MenuItem* item = itemWithTag(tag)) return item;
  for (auto& item : items_) {
    if (item->submenu()) {
      if (MenuItem* found = item->submenu()->findItemWithTag(tag)) return found;
    }
  }
  return nullptr;
}

bool Menu::performKeyEquivalent(const Event& event) {
  // The loop runs over a copy, because an action may add or remove items of this menu; the copy
  // also keeps the running item alive.
  for (auto& item : std::vector<std::shared_ptr<MenuItem>>(items_)) {
    if (item->isHidden()) continue;
    // A disabled match does not end the search, so a later item with the same key can still run.
    // An enabled match ends the search of this menu even when it has no action.
    if (item->matchesKeyEquivalent(event) && item->isEnabled()) return item->performAction();
    if (item->submenu() && item->submenu()->performKeyEquivalent(event)) return true;
  }
  return false;
}

std::vector<size_t> Menu::mnemonicOffsets() const {
  std::vector<size_t> offsets(items_.size(), std::string::npos);
  std::vector<std::string> used;
  auto take = [&](const std::string& letter) {
    if (letter.empty() || std::find(used.begin(), used.end(), letter) != used.end()) return false;
    used.push_back(letter);
    return true;
  };
  auto shown = [&](size_t i) { return !items_[i]->isSeparator() && !items_[i]->isHidden(); };
  // The marked letters are all taken before any letter is chosen freely. With "Format" ahead of
  // "&File", "File" keeps "f" and "Format" gets "o", offset 1; in a single pass "Format" would
  // have taken the "f".
  for (size_t i = 0; i < items_.size(); ++i) {
    if (shown(i) && take(items_[i]->mnemonic())) offsets[i] = items_[i]->mnemonicOffset();
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!shown(i) || offsets[i] != std::string::npos) continue;
    const std::string& title = items_[i]->title();
    if (!g_utf8_validate(title.c_str(), static_cast<gssize>(title.size()), nullptr)) continue;
    for (const char* p = title.c_str(); *p; p = g_utf8_next_char(p)) {
      if (g_unichar_isalnum(g_utf8_get_char(p)) && take(lowerCharacter(p))) {
        offsets[i] = static_cast<size_t>(p - title.c_str());
        break;
      }
    }
  }
  return offsets;
}

MenuItem* Menu::itemWithMnemonic(const std::string& letter) const {
  if (letter.empty() || !g_utf8_validate(letter.c_str(), -1, nullptr)) return nullptr;
  // Only the first character of `letter` counts. It is lowered by the titles' language, as the
  // mnemonics are, so that the two can be compared.
  const std::string wanted = lowerCharacter(letter.c_str());
  const std::vector<size_t> offsets = mnemonicOffsets();
  for (size_t i = 0; i < items_.size(); ++i) {
    if (offsets[i] != std::string::npos && lowerCharacter(items_[i]->title().c_str() + offsets[i]) == wanted) {
      return items_[i].get();
    }
  }
  return nullptr;
}

}  // namespace kit
