#pragma once

#include <array>
#include <cstddef>

// Every value of an enumeration whose values are numbered 0 to `count` - 1, in order.
template<class Enum, std::size_t count> constexpr std::array<Enum, count> enumValues()
{
    std::array<Enum, count> all {};
    for (std::size_t i = 0; i < count; ++i)
        all[i] = static_cast<Enum>(i);
    return all;
}
