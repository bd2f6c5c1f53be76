#pragma once
// What nearly every screen asks for: a text of the string table and the application's state.
#include <string>

class GlobalVariableClass;

namespace screen {

// The text of string id `id` in the user's language.
std::string text(int id);
// The application's state that all screens share.
GlobalVariableClass& state();

}  // namespace screen
