#include "forms/text.h"

#include "codec/upper_case.h"

namespace forms {

namespace {

// Also true for an empty text. Testing this first keeps npos out of the position arithmetic in the
// trimming functions.
bool AllBlanks(std::string_view text) { return text.find_first_not_of(' ') == text.npos; }

}  // namespace

std::string Trim(std::string_view text) {
  if (AllBlanks(text)) return {};
  text.remove_prefix(text.find_first_not_of(' '));
  text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
  return std::string(text);
}

std::string TrimEndTo(std::string_view text, size_t n) {
  if (AllBlanks(text)) return std::string(text);
  while (text.size() > n && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string TrimEnd(std::string_view text) {
  if (AllBlanks(text)) return std::string(text);
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::string PadWith(std::string_view text, char fill, size_t n) {
  std::string out(text);
  if (n > kMaxText) n = kMaxText;  // a text holds at most 255 characters
  if (out.size() < n) out.append(n - out.size(), fill);
  return out;
}

std::string PadTo(std::string_view text, size_t n) { return PadWith(text, ' ', n); }

// The sign counts as a character: -1234 with n 3 gives "-12".
std::string IntToStrPadded(int16_t value, size_t n) {
  const std::string digits = std::to_string(value);
  return PadTo(std::string_view(digits).substr(0, n), n);
}

std::string BoolText(bool value) { return value ? "TRUE " : "FALSE"; }

// Outside 0 to 99 the results are not two digits, since nothing is reduced here; DateText
// therefore applies % 100 to the year first, so 2003 gives 103 and then "03".
std::string TwoDigits(int value) {
  return {char('0' + value / 10), char('0' + value % 10)};
}

// Years from 2000 on show their last two digits, as 1900's years do.
std::string DateText(int month, int day, int year) {
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits((year - 1900) % 100);
}

std::string TimeText(int hour, int minute) { return TwoDigits(hour) + ":" + TwoDigits(minute); }

std::string UpperString(std::string_view text) { return codec::UpperCased(text); }

// i counts the pattern characters matched so far. Scanning "aab" for "ab" fails: the second 'a'
// resets i and is not tried as a new start. An empty pattern is found in any text but an empty
// one.
bool Contains(std::string_view pattern, std::string_view text) {
  size_t i = 0;
  for (size_t j = 0; j < text.size(); ++j) {
    if (i >= pattern.size()) return true;
    if (pattern[i] == text[j]) ++i;
    else i = 0;
  }
  return i >= pattern.size() && !text.empty();
}

}  // namespace forms
