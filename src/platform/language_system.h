// The system's side of the messages' language: internal to the platform
// (language.cpp and each system's language.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/language.h"
#include "platform/message_catalog.h"

namespace scen {

// The Italian catalog compiled into the programs (made from po/it.po at
// build time), and the catalog read from it.
std::string_view compiled_in_italian_mo();
const message_catalog& compiled_in_italian();

// The Italian translation from the system's catalog, or nullptr.
const char* italian_translation(const char* english);
const char* italian_plural_translation(const char* singular, const char* plural, std::uint64_t count);

}  // namespace scen
