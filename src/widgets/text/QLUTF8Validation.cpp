#include "widgets/text/QLUTF8Validation.h"

bool isValidUTF8 (const void* data, size_t length)
{
    if (data == nullptr)
        return length == 0;

    const auto* b = static_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < length && b[i] != 0)
    {
        const unsigned char lead = b[i];
        int extra = 0;
        unsigned int minimum = 0, code = 0;

        if (lead < 0x80)       { ++i; continue; }
        else if (lead < 0xC2)  return false;   // a continuation byte, or an overlong two-byte lead
        else if (lead < 0xE0)  { extra = 1; minimum = 0x80;    code = lead & 0x1Fu; }
        else if (lead < 0xF0)  { extra = 2; minimum = 0x800;   code = lead & 0x0Fu; }
        else if (lead < 0xF5)  { extra = 3; minimum = 0x10000; code = lead & 0x07u; }
        else                   return false;

        if (length - i <= (size_t) extra)
            return false;   // the sequence runs past the end
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char c = b[i + (size_t) k];
            if ((c & 0xC0) != 0x80)
                return false;   // also catches a zero byte inside a sequence
            code = (code << 6) | (c & 0x3Fu);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}
