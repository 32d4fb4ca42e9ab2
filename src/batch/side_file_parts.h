#pragma once
// Which of the values a side file may bring a file (description, date, each coordinate) it
// holds, so that the check before a batch judges only the values some file gets.

#include <cstddef>
#include <iterator>

struct SideFileParts {
    bool description = false;
    bool date = false;
    bool axes[3] = {false, false, false};  // latitude, longitude, altitude

    // Whether every part given here is given by `other` too.
    bool within(const SideFileParts &other) const
    {
        for (std::size_t axis = 0; axis < std::size(axes); ++axis)
            if (axes[axis] && !other.axes[axis])
                return false;
        return (!description || other.description) && (!date || other.date);
    }
    // Adds what `other` gives.
    void add(const SideFileParts &other)
    {
        description = description || other.description;
        date = date || other.date;
        for (std::size_t axis = 0; axis < std::size(axes); ++axis)
            axes[axis] = axes[axis] || other.axes[axis];
    }
};
