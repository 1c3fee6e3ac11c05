// The one way headless code reaches the texts of the current language.
#pragma once

#include <string>
#include <string_view>

namespace tarvelon::language {

// Looks texts up by key in the current language file. Implemented by Language;
// tests hand in a table.
class TextLookup
{
public:
    virtual ~TextLookup() = default;
    // Section "TEXT": the value, "" for a key with an empty value, "#Error" when missing.
    virtual std::string Text(std::string_view key) const = 0;
    // Section "LIGHT".
    virtual std::string Light(std::string_view key) const = 0;
    // Section "MODE": the display name of a lighting mode code in decimal.
    virtual std::string Mode(std::string_view key) const = 0;
};

} // namespace tarvelon::language
