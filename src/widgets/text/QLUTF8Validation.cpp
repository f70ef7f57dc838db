#include "widgets/text/QLUTF8Validation.h"

#include "platform/text/QLUTF8Text.h"

#include <cstring>
#include <limits>

bool isValidUTF8 (const void* data, size_t length)
{
    if (data == nullptr)
        return length == 0;

    // The program's one strict check, over the bytes before the first zero.
    const auto* bytes = static_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, length));
    const auto used = zero != nullptr ? (size_t) (zero - bytes) : length;
    return used <= (size_t) std::numeric_limits<int>::max() && QLUTF8Text::isValid (bytes, (int) used);
}
