// Names value-parameterised cases after the `name` field of their row.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace tarvelon::platform::test {

struct CaseName
{
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

} // namespace tarvelon::platform::test
