// Any text either reads as a finite number or raises one of the calculation's failures; the
// number then writes and reads back without a crash.
#include "decimal_text.h"
#include "print_size.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const velmora::Separators &seps :
         {velmora::Separators{U'.', U','}, velmora::Separators{U',', U'\u00a0'}, velmora::Separators{U',', U' '}}) {
        try {
            // An Extended has no inf or NaN to hold: reading either gives a number or raises.
            const velmora::Extended value = velmora::TextToDecimal(text, seps);
            const std::string written = velmora::DecimalToText(value, seps);
            velmora::TextToDecimal(written, seps);
            velmora::ComputePrintSizeReport(text, "2048", "1536", seps, [](velmora::ReportLine, const std::string &) {});
        } catch (const velmora::EConvertError &) {
        } catch (const velmora::EOverflow &) {
        } catch (const velmora::EDivByZero &) {
        } catch (const velmora::EInvalidOp &) {
        }
    }
    return 0;
}
