#pragma once
// Menus: the application's main menu (shown as a menu bar by the GTK back end) and its items
// with tags, enabling, check marks, key equivalents (Control plus a key), mnemonics (the letter
// that opens an item from the keyboard: Alt plus the letter on the menu bar) and submenus.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Event.h"

namespace kit {

class Menu;

class MenuItem {
 public:
  using Action = std::function<void(MenuItem&)>;

  explicit MenuItem(std::string title, Action action = {}, std::string keyEquivalent = "",
                    unsigned keyModifiers = ModifierControl);
  static std::shared_ptr<MenuItem> separator();

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  // A title whose mnemonic is marked with "&" ("&View", "Beel&d"; "&&" for an ampersand): the
  // title without the marks, and the marked letter as the item's mnemonic.
  void setMarkedTitle(const std::string& marked);
  // The language the titles are written in (a string table's code, "TR_TR"): a marked letter is
  // put in lower case by its rules, not the session's (an English "&Insert" in a Turkish session
  // answers to "i", a Turkish "&Işık" to "ı"). Set before the menus are made.
  static void setTitleLanguage(const std::string& language);
  // The marked letter in lower case ("" for none), and its byte offset in the title.
  const std::string& mnemonic() const { return mnemonic_; }
  size_t mnemonicOffset() const { return mnemonicOffset_; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // 0 off, 1 on (a check mark).
  int state() const { return state_; }
  // Gives the item a state; an item without a kind of mark becomes a check item.
  void setState(int state);
  // How an item shows its state, on and off alike: a check box, or the mark of one of a group of
  // radio items (the radio items next to each other in a menu: one choice among them).
  enum class Mark { None, Check, Radio };
  Mark mark() const { return mark_; }
  void setMark(Mark mark);
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  unsigned keyModifiers() const { return keyModifiers_; }
  void setKeyEquivalent(const std::string& key, unsigned modifiers = ModifierControl);
  void setAction(Action action) { action_ = std::move(action); }
  bool hasAction() const { return static_cast<bool>(action_); }
  Menu* submenu() const { return submenu_.get(); }
  void setSubmenu(std::shared_ptr<Menu> submenu);
  bool isSeparator() const { return separator_; }
  Menu* menu() const { return menu_; }

  // Runs the action when the item is enabled and visible; true when it ran.
  bool performAction();
  // True when `event` is this item's key equivalent.
  bool matchesKeyEquivalent(const Event& event) const;

 private:
  friend class Menu;
  void changed();

  std::string title_;
  std::string mnemonic_;
  size_t mnemonicOffset_ = std::string::npos;
  Action action_;
  std::string keyEquivalent_;
  unsigned keyModifiers_;
  int tag_ = 0;
  bool enabled_ = true;
  bool hidden_ = false;
  int state_ = 0;
  Mark mark_ = Mark::None;
  bool separator_ = false;
  std::shared_ptr<Menu> submenu_;
  Menu* menu_ = nullptr;
};

class Menu {
 public:
  explicit Menu(std::string title = "");

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);

  // Appends an item and returns it.
  MenuItem& addItem(std::shared_ptr<MenuItem> item);
  MenuItem& addItem(const std::string& title, MenuItem::Action action = {}, const std::string& keyEquivalent = "");
  void insertItem(std::shared_ptr<MenuItem> item, int index);
  void removeItem(MenuItem* item);
  void removeItemAtIndex(int index);
  void removeAllItems();
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  MenuItem* itemAtIndex(int index) const;
  int indexOfItem(const MenuItem* item) const;
  // The first item of this menu with `tag`, or null.
  MenuItem* itemWithTag(int tag) const;
  MenuItem* itemWithTitle(const std::string& title) const;
  // Like itemWithTag, searching the submenus too.
  MenuItem* findItemWithTag(int tag) const;
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  MenuItem* supermenuItem() const { return parentItem_; }

  // Runs the first enabled item (here or in a submenu) whose key equivalent is `event`.
  bool performKeyEquivalent(const Event& event);

  // Where each item's mnemonic is in its title (a byte offset; npos for none, separators and
  // hidden items), no letter twice: the marked letters first, in item order, then for each item
  // without one (or whose marked letter an earlier item took) its first letter or digit that
  // no other item of the menu has.
  std::vector<size_t> mnemonicOffsets() const;
  // The shown item whose mnemonic is `letter` (any case), or null.
  MenuItem* itemWithMnemonic(const std::string& letter) const;

  // A change of this menu or an item; the application's menu bar is refreshed.
  void changed();

 private:
  friend class MenuItem;
  std::string title_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  MenuItem* parentItem_ = nullptr;
};

}  // namespace kit
