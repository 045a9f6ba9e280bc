#pragma once

#include <gtest/gtest.h>
#include <string>

namespace tressival {

// Names each case of a table after its `name` field, so a failure says which row it was.
struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& test_case) const {
        return test_case.param.name;
    }
};

} // namespace tressival
