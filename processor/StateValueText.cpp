#include "StateValueText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

namespace
{
constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr std::string_view decimalDigits { "0123456789" };
constexpr long long decimalBase = 10;

// The framework's conversion keeps the exponent, and the count of integer
// digits beyond its precision, in ints: nine significant digits in each
// cannot overflow them.
constexpr std::size_t digitsFrameworkCountsSafely = 9;

// Far beyond the length of any text, so that a capped exponent plus the
// number of digits still has the sign of the number's order of magnitude.
constexpr long long exponentCap = 1'000'000'000'000LL;

std::size_t leadingDigitCount (std::string_view text) noexcept
{
    return std::min (text.find_first_not_of (decimalDigits), text.size());
}

std::string_view withoutLeadingZeros (std::string_view digits) noexcept
{
    return digits.substr (std::min (digits.find_first_not_of ('0'), digits.size()));
}

// Removes one sign from the front of the text; true when it was a minus.
bool takeSign (std::string_view& text) noexcept
{
    if (text.empty() || (text.front() != '-' && text.front() != '+'))
        return false;

    const auto negative = text.front() == '-';
    text.remove_prefix (1);
    return negative;
}

// Compares ASCII letters only, so that no locale changes the answer.
bool startsWithIgnoringCase (std::string_view text, std::string_view lowerCaseWord) noexcept
{
    return text.size() >= lowerCaseWord.size()
        && std::equal (lowerCaseWord.begin(), lowerCaseWord.end(), text.begin(),
                       [] (char wanted, char found) { return found == wanted || found == (char) (wanted - 'a' + 'A'); });
}

// The digits at the front of the text with at most one decimal point.
std::string_view mantissaOf (std::string_view number) noexcept
{
    const auto integerLength = leadingDigitCount (number);

    if (integerLength == number.size() || number[integerLength] != '.')
        return number.substr (0, integerLength);

    return number.substr (0, integerLength + 1 + leadingDigitCount (number.substr (integerLength + 1)));
}

// An "e" or "E", an optional sign and at least one digit; otherwise nothing,
// and the letter is left as text after the number.
std::string_view exponentOf (std::string_view afterMantissa) noexcept
{
    if (afterMantissa.empty() || (afterMantissa.front() != 'e' && afterMantissa.front() != 'E'))
        return {};

    auto afterLetter = afterMantissa.substr (1);
    takeSign (afterLetter);
    const auto digits = leadingDigitCount (afterLetter);
    return digits == 0 ? std::string_view {} : afterMantissa.substr (0, afterMantissa.size() - afterLetter.size() + digits);
}

std::string_view integerPartOf (std::string_view mantissa) noexcept
{
    return mantissa.substr (0, mantissa.find ('.'));
}

std::string_view fractionPartOf (std::string_view mantissa) noexcept
{
    const auto point = mantissa.find ('.');
    return point == std::string_view::npos ? std::string_view {} : mantissa.substr (point + 1);
}

// The number at the front of a text without its sign: its digits with at most
// one decimal point, and the exponent that follows them, if any.
struct NumberParts
{
    std::string_view mantissa;
    std::string_view exponent;
};

NumberParts numberPartsOf (std::string_view number) noexcept
{
    const auto mantissa = mantissaOf (number);
    return { mantissa, exponentOf (number.substr (mantissa.size())) };
}

std::string_view exponentDigitsOf (std::string_view exponent) noexcept
{
    return exponent.substr (std::min (exponent.find_first_of (decimalDigits), exponent.size()));
}

// The power of ten of the mantissa's first significant digit, counted so
// that "5" is 1 and "0.05" is -1.
long long orderOfMagnitude (std::string_view mantissa) noexcept
{
    const auto integer = withoutLeadingZeros (integerPartOf (mantissa));

    if (! integer.empty())
        return (long long) integer.size();

    const auto fraction = fractionPartOf (mantissa);
    return -(long long) (fraction.size() - withoutLeadingZeros (fraction).size());
}

long long exponentValueOf (std::string_view exponent) noexcept
{
    long long value = 0;

    for (const auto digit : exponentDigitsOf (exponent))
        value = std::min (value * decimalBase + (digit - '0'), exponentCap);

    return exponent.find ('-') == std::string_view::npos ? value : -value;
}

// Reads the unsigned number at the front of the text, which holds a digit.
// A number a double cannot hold is too large when its order of magnitude is
// positive (at least 309) and too small otherwise (at most -323).
double readMagnitude (std::string_view number) noexcept
{
    const auto [mantissa, exponent] = numberPartsOf (number);
    const auto* first = number.data();
    auto value = 0.0;

    if (std::from_chars (first, first + mantissa.size() + exponent.size(), value).ec == std::errc::result_out_of_range)
        return orderOfMagnitude (mantissa) + exponentValueOf (exponent) > 0 ? infinity : 0.0;

    return value;
}

bool frameworkCountsSafely (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    std::string_view number { utf8 };
    takeSign (number);
    const auto [mantissa, exponent] = numberPartsOf (number);

    return withoutLeadingZeros (integerPartOf (mantissa)).size() <= digitsFrameworkCountsSafely
        && withoutLeadingZeros (exponentDigitsOf (exponent)).size() <= digitsFrameworkCountsSafely;
}
} // namespace

std::optional<double> StateValueText::parse (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    std::string_view number { utf8 };
    const auto negative = takeSign (number);

    if (startsWithIgnoringCase (number, "nan"))
        return std::nullopt;

    if (startsWithIgnoringCase (number, "inf"))
        return negative ? -infinity : infinity;

    return parseNumber (text).value_or (0.0);
}

std::optional<double> StateValueText::parseNumber (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    std::string_view number { utf8 };
    const auto negative = takeSign (number);

    if (mantissaOf (number).find_first_of (decimalDigits) == std::string_view::npos)
        return std::nullopt;

    const auto magnitude = readMagnitude (number);
    return negative ? -magnitude : magnitude;
}

bool StateValueText::frameworkReadsAlike (const juce::String& text)
{
    const auto value = parse (text);
    return value.has_value() && frameworkCountsSafely (text) && juce::exactlyEqual (text.getDoubleValue(), *value);
}
