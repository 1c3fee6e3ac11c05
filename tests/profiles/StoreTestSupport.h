// Helpers shared by the profile tests: a fresh folder per test and random
// stores that the file format can carry unchanged.
#pragma once

#include "profiles/ProfileStore.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {

// A fresh folder under the (isolated) temporary folder, removed afterwards.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path Folder() const { return m_folder; }
    std::filesystem::path FileIn(const std::string& name) const { return m_folder / name; }

private:
    std::filesystem::path m_folder;
};

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);

// A store as a save would leave it in memory: every program or text record
// carries a string, no other record does, up to maxMacros macros with whole
// actions.
ProfileStore RandomStore(std::mt19937& random, std::size_t maxMacros, std::size_t maxActions = 40);

// GoogleTest case names from a table row's `name` field.
template <class Row>
std::string CaseName(const ::testing::TestParamInfo<Row>& row)
{
    std::string name;
    for (const char* c = row.param.name; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

// A program-path assignment (type 3) with its string in the given slot.
void AssignProgram(ProfileStore& store, std::size_t block, std::size_t recordIndex, std::u16string path);

} // namespace tarvelon::profiles::test
