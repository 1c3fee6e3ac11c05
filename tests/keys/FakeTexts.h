// A language table for tests: texts by key, "#Error" for a missing key.
#pragma once

#include "language/TextLookup.h"

#include <map>
#include <string>
#include <string_view>

namespace tarvelon::testing {

class FakeTexts : public language::TextLookup
{
public:
    FakeTexts() = default;
    FakeTexts(std::initializer_list<std::pair<const std::string, std::string>> texts) : m_texts(texts) {}

    // Adds a text, or replaces the one already stored under the key.
    void Set(std::string key, std::string value) { m_texts[std::move(key)] = std::move(value); }

    std::string Text(std::string_view key) const override
    {
        // Looks up with find, so asking for a missing key adds no empty entry.
        const auto it = m_texts.find(std::string(key));
        return it == m_texts.end() ? std::string("#Error") : it->second;
    }
    // Light and Mode answer from the same table as Text, so one entry serves the three lookups.
    std::string Light(std::string_view key) const override { return Text(key); }
    std::string Mode(std::string_view key) const override { return Text(key); }

private:
    std::map<std::string, std::string, std::less<>> m_texts;
};

} // namespace tarvelon::testing
