// A language table for tests: texts by key, and for a key the table lacks what
// a rule makes of it ("#Error" unless told, as a language file answers). The
// light and mode sections read like the text section unless given a rule.
#pragma once

#include "language/TextLookup.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelon::testing {

class FakeTexts : public language::TextLookup
{
public:
    using Rule = std::function<std::string(std::string_view key)>;

    FakeTexts() = default;
    FakeTexts(std::initializer_list<std::pair<const std::string, std::string>> texts) : m_texts(texts) {}

    static std::string KeyItself(std::string_view key) { return std::string(key); }
    // The key between two marks, to see which key a text was asked for.
    static Rule Wrapped(std::string before, std::string after = {})
    {
        return [before = std::move(before), after = std::move(after)](std::string_view key) {
            return before + std::string(key) + after;
        };
    }

    FakeTexts& WhenMissing(Rule rule)
    {
        m_missing = std::move(rule);
        return *this;
    }
    FakeTexts& OtherSections(Rule rule)
    {
        m_sections = std::move(rule);
        return *this;
    }
    void Set(std::string key, std::string value) { m_texts[std::move(key)] = std::move(value); }

    std::string Text(std::string_view key) const override
    {
        const auto it = m_texts.find(key);
        if (it != m_texts.end())
            return it->second;
        return m_missing ? m_missing(key) : std::string("#Error");
    }
    std::string Light(std::string_view key) const override
    {
        return m_sections ? m_sections(key) : Text(key);
    }
    std::string Mode(std::string_view key) const override { return m_sections ? m_sections(key) : Text(key); }

private:
    std::map<std::string, std::string, std::less<>> m_texts;
    Rule m_missing;
    Rule m_sections;
};

} // namespace tarvelon::testing
