/*
 * Makes each text drawable UTF-8 first and cuts it second, so the cut falls between whole
 * characters.
 */
#include "Snapshot_Info.h"

#include "Utf8Text.h"

Snapshot_Info::Snapshot_Info(std::string_view text1, std::string_view text2, std::string_view text3)
    : szText1(utf8text::cut(utf8text::drawable(text1), kTextBytes)),
      szText2(utf8text::cut(utf8text::drawable(text2), kTextBytes)),
      szText3(utf8text::cut(utf8text::drawable(text3), kTextBytes)) {}
