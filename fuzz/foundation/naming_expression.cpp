// Naming expressions evaluated over a small record, with and without stripping illegal characters.
#include "FuzzSupport.h"

#include "foundation/files/NamingExpression.h"
#include "foundation/values/QLCFDictionary.h"

// Takes the first input byte as options and the rest as the expression, evaluates that with or
// without the record, then hands the same text to parseNumber.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const auto expression = qlfuzz::text (input.bytes, input.length);

    static const QLCFDictionary record = []
    {
        QLCFDictionary r;
        r.setString ("door_slam_01.wav", "Filename");
        r.setString ("Door slam with long echo tail", "Description");
        r.setString ("DOORS", "Category");
        r.setString ("2021-03-04", "Date");
        r.setInt (48000, "SampleRate");
        return r;
    }();

    NamingExpression naming;
    // Selector 7 passes the record, 3 * 2 - 10 = -4 and true; the number is even, and negative for
    // selectors below 10.
    naming.evaluate (expression, (input.selector & 1) != 0 ? &record : nullptr,
                     (int) (input.selector >> 1) * 2 - 10, (input.selector & 2) != 0);
    NamingExpression::parseNumber (expression);
    return 0;
}
