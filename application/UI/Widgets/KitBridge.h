#pragma once
// The app-wide state keeps its fonts, colours and frames as plain values; the screens draw with
// the window kit's. Both use points and y upwards.
#include "AppTypes.h"
#include "Font.h"
#include "Geometry.h"

inline kit::Font toKitFont(const AppFont& font) { return kit::Font("Helvetica", font.size, font.bold()); }
inline kit::Color toKitColor(const AppColor& color) { return {color.red, color.green, color.blue, color.alpha}; }
inline kit::Rect toKitRect(const AppRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
inline AppRect toAppRect(const kit::Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
// A colour of 0-255 components, opaque.
inline kit::Color rgb255(int red, int green, int blue) { return kit::Color::rgb(red / 255.0, green / 255.0, blue / 255.0); }
