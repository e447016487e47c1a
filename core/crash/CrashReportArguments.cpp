// The report-only run's command line, built by the crashed run and read by
// the run it starts: every value one argument of its own, and anything
// else refused.
#include "core/crash/CrashReportArguments.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "base/Strings.h"
#include "base/HexDigit.h"

namespace Zest {

namespace {

// A name ending in "=" takes the rest of its argument as the value; one without must match the
// whole argument. As the "=" comes only at the end, no such name is the start of another, and the
// order in which the parser tries them does not matter.
const char* const kArgTitle = "-crashtitle=";
const char* const kArgProduct = "-crashproduct=";
const char* const kArgVersion = "-crashversion=";
const char* const kArgAddress = "-crashaddress=";
const char* const kArgAttach = "-crashattach=";
const char* const kArgField = "-crashfield=";
const char* const kArgApp = "-crashapp";
const char* const kArgCopy = "-crashcopy";
const char* const kArgTextOnInput = "-crashtextoninput";
const char* const kArgUnsaved = "-crashunsaved=";
const char* const kArgCrashed = "-crashpid=";
const char* const kArgWindows = "-crashwindows=";
const char* const kArgShown = "-crashshown=";

// The highest X resource id: the protocol keeps the top three bits clear.
constexpr uint32_t kHighestWindowId = 0x1FFFFFFF;

// "BASE/MASK", eight hexadecimal digits each.
std::string WindowRangeText(const plat::WindowIdRange& range)
{
    // Padded with zeros, so base 0x2400000 with mask 0x1FFFFF becomes "02400000/001FFFFF".
    return FormatString("%08X/%08X", range.base, range.mask);
}

// Takes one to eight hexadecimal digits and sets number only on success. "1F" gives 1, then 1 * 16
// + 15 = 31.
bool ParseHexNumber(const std::string& text, uint32_t& number)
{
    // Eight digits fill 32 bits exactly; a ninth would push the top ones out of value unnoticed.
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = base::HexDigitValue(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    number = value;
    return true;
}

// A connection's range: a mask, and a base of no bit of it; the server's
// own range (base 0) is no program's.
bool ParseWindowRange(const std::string& text, plat::WindowIdRange& range)
{
    const size_t slash = text.find('/');
    plat::WindowIdRange parsed;
    if (slash == std::string::npos || !ParseHexNumber(text.substr(0, slash), parsed.base) ||
        !ParseHexNumber(text.substr(slash + 1), parsed.mask))
        return false;
    // 02400000/001FFFFF passes: the two share no bit, and together they make 025FFFFF, below the
    // limit. 02400000/00400000 is refused, as the mask's bit is set in the base too.
    if (parsed.mask == 0 || parsed.base == 0 || (parsed.base & parsed.mask) != 0 ||
        (parsed.base | parsed.mask) > kHighestWindowId)
        return false;
    range = parsed;
    return true;
}

// A process number: decimal digits only, above 0, as an int holds them.
bool ParseProcessNumber(const std::string& text, int& number)
{
    // Nine digits reach 999999999 at most, so the sum below cannot overflow a 32-bit int.
    if (text.empty() || text.size() > 9)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // The digit test lets "0" and "000" through; they are refused here.
    if (value <= 0)
        return false;
    number = value;
    return true;
}

// Matches name as a prefix and hands out what follows, which may be empty. On a mismatch value
// stays as it was, so the parser can try one name after another.
bool TakeValue(const std::string& arg, const char* name, std::string& value)
{
    const size_t length = std::char_traits<char>::length(name);
    if (arg.compare(0, length, name) != 0)
        return false;
    value = arg.substr(length);
    return true;
}

} // namespace

const char* const kCrashReportSwitch = "-crashreport=";

std::vector<std::string> BuildCrashReportArguments(const std::string& program, const CrashReportRun& run)
{
    // The parser expects this order: the program first, the folder's switch second. What follows
    // may come in any order.
    std::vector<std::string> args{program, kCrashReportSwitch + run.folder};
    args.push_back(kArgTitle + run.title);
    args.push_back(kArgProduct + run.product);
    args.push_back(kArgVersion + run.version);
    args.push_back(kArgAddress + run.address);
    if (!run.attachment.empty())
        args.push_back(kArgAttach + run.attachment);
    // Only a flag goes on the command line; the caller passes the text itself on the run's input.
    if (!run.text.empty())
        args.push_back(kArgTextOnInput);
    if (!run.unsaved.empty())
        args.push_back(kArgUnsaved + run.unsaved);
    for (const auto& field : run.fields)
        args.push_back(kArgField + field.first + "=" + field.second);
    if (run.crashedProcess > 0)
        args.push_back(kArgCrashed + std::to_string(run.crashedProcess));
    if (!run.crashedWindows.Empty())
        args.push_back(kArgWindows + WindowRangeText(run.crashedWindows));
    // A negative number leaves the switch out. The parser takes only 3 and above, and refuses the
    // whole command line otherwise.
    if (run.shownDescriptor >= 0)
        args.push_back(kArgShown + std::to_string(run.shownDescriptor));
    if (run.haveApp)
        args.push_back(kArgApp);
    if (run.copyToClipboard)
        args.push_back(kArgCopy);
    return args;
}

// Fills a local copy and hands it over at the end, so a refused command line leaves run untouched.
// A switch given twice keeps its last value.
bool ParseCrashReportArguments(const std::vector<std::string>& args, CrashReportRun& run)
{
    CrashReportRun parsed;
    // The size is tested first, as args[1] need not exist. The program's name in args[0] is not
    // looked at.
    if (args.size() < 2 || !TakeValue(args[1], kCrashReportSwitch, parsed.folder) || parsed.folder.empty())
        return false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string field;
        if (TakeValue(arg, kArgTitle, parsed.title) || TakeValue(arg, kArgProduct, parsed.product) ||
            TakeValue(arg, kArgVersion, parsed.version) || TakeValue(arg, kArgAddress, parsed.address) ||
            TakeValue(arg, kArgAttach, parsed.attachment) || TakeValue(arg, kArgUnsaved, parsed.unsaved))
            continue;
        std::string number;
        if (TakeValue(arg, kArgCrashed, number)) {
            if (!ParseProcessNumber(number, parsed.crashedProcess))
                return false;
        } else if (TakeValue(arg, kArgWindows, number)) {
            if (!ParseWindowRange(number, parsed.crashedWindows))
                return false;
        } else if (TakeValue(arg, kArgShown, number)) {
            // Never one of the standard three.
            if (!ParseProcessNumber(number, parsed.shownDescriptor) || parsed.shownDescriptor <= STDERR_FILENO)
                return false;
        } else if (TakeValue(arg, kArgField, field)) {
            // The first "=" ends the key, so "a=b=c" gives key "a" and value "b=c". A key must
            // therefore hold no "=" itself; an empty value is accepted, an empty key is not.
            const size_t equals = field.find('=');
            if (equals == std::string::npos || equals == 0)
                return false;
            parsed.fields[field.substr(0, equals)] = field.substr(equals + 1);
        } else if (arg == kArgApp) {
            parsed.haveApp = true;
        } else if (arg == kArgCopy) {
            parsed.copyToClipboard = true;
        } else if (arg == kArgTextOnInput) {
            // Only notes that a text is coming; reading it from the input is left to the caller,
            // and parsed.text stays unset.
            parsed.textOnInput = true;
        } else {
            return false;
        }
    }
    run = std::move(parsed);
    return true;
}

} // namespace Zest
