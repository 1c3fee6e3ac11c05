#include "skin/ProfileStringReader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tarvelon::skin {

namespace {

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Cut(std::string_view value, int capacity)
{
    if (capacity <= 0) {
        return {};
    }
    return std::string(value.substr(0, static_cast<size_t>(capacity - 1)));
}

// Skin files are plain UTF-8 INI files; this reads them with the private-profile
// rules the skins were written for.
std::string ReadValue(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view fallback, int capacity)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Cut(fallback, capacity);
    }
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view view(line);
        if (first && view.starts_with("\xEF\xBB\xBF")) {
            view.remove_prefix(3);
        }
        first = false;
        view = Trim(view);
        if (view.starts_with('[')) {
            const size_t close = view.find(']');
            inSection =
                close != std::string_view::npos && EqualNoCase(Trim(view.substr(1, close - 1)), section);
            continue;
        }
        const size_t eq = view.find('=');
        if (!inSection || eq == std::string_view::npos || !EqualNoCase(Trim(view.substr(0, eq)), key)) {
            continue;
        }
        std::string_view value = Trim(view.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return Cut(value, capacity);
    }
    return Cut(fallback, capacity);
}

} // namespace

ProfileStringReader DefaultProfileStringReader()
{
    return ReadValue;
}

} // namespace tarvelon::skin
