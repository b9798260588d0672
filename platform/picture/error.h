#pragma once

#include <stdexcept>

namespace picture {

// A picture that cannot be made or stored; what() is the text to show.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace picture
