#pragma once

#include <cstddef>
#include <string_view>

namespace splitac::tools::checksum {

// What a Range header asks of a body of a known size. Only single byte ranges are served; a
// header that is not a valid byte-range set is ignored, as is a set of several ranges of which
// one can be served (the whole body is the answer then).
struct ByteRange {
    enum class Kind {
        Whole,         // 200 with the whole body
        Part,          // 206 with bytes first..last (both within the body)
        Unsatisfiable, // 416: no range starts within the body
    };
    Kind kind = Kind::Whole;
    std::size_t first = 0;
    std::size_t last = 0;

    static ByteRange choose(std::string_view header, std::size_t size);
};

} // namespace splitac::tools::checksum
