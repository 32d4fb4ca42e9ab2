#pragma once
// Whether text holds nothing beyond ASCII (codes below 0x80), as characters or as stored bytes:
// such text reads the same in every encoding a tag is written in, and takes one byte a
// character in each.

#include <QChar>
#include <algorithm>
#include <type_traits>

template <typename Text>
bool isAscii(const Text &text)
{
    return std::all_of(text.begin(), text.end(), [](auto c) {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, QChar>)
            return c.unicode() < 0x80;
        else
            return static_cast<unsigned char>(c) < 0x80;
    });
}
