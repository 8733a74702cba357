#pragma once

#include "domain/staff_role.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

// A parameterised case's name built from a text of the case (a host, a file's content, a
// stored value): letters and digits are kept and every other byte becomes '_', since
// GoogleTest accepts nothing else; an empty text is named "empty".
inline std::string caseName(std::string_view text)
{
    if (text.empty())
        return "empty";
    std::string name(text);
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// A case of one role, or of nobody signed in.
inline std::string caseName(std::optional<StaffRole> role)
{
    if (!role)
        return "nobodySignedIn";
    switch (*role) {
    case StaffRole::owner:
        return "owner";
    case StaffRole::manager:
        return "manager";
    case StaffRole::cashier:
        return "cashier";
    }
    return "unknownRole";
}

// Names each case of a parameterised suite by what its PrintTo prints, made a valid name by
// caseName; for suites whose cases print as a short description.
struct PrintedCaseName
{
    template<class Param> std::string operator()(const testing::TestParamInfo<Param> &info) const
    {
        return caseName(testing::PrintToString(info.param));
    }
};
