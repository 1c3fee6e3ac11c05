// A readable account of a profile store: per slot the keys that carry an
// assignment and what each does, then the macros with their actions. As text
// for people and as JSON for scripts.
#pragma once

#include "language/TextLookup.h"
#include "profiles/ProfileStore.h"

#include <string>

namespace tarvelon::profiles {

// One line per assigned key and per macro action; names come from `texts`.
std::string ListStoreText(const ProfileStore& store, const language::TextLookup& texts);

// {"macroCount":..,"slots":[{"slot":0,"keys":[{"record":..,"key":..,"name":..,"type":..,
// "action":..,...}]}],"macros":[{"id":..,"name":..,"playCount":..,"actions":[...]}]}
std::string ListStoreJson(const ProfileStore& store, const language::TextLookup& texts);

} // namespace tarvelon::profiles
