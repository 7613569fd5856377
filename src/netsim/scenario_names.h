// The names that scenario files give the world's choices, for the reader
// and the writer of those files.
#pragma once

#include <cstddef>
#include <string_view>

#include "netsim/scenario.h"

namespace netsim {

template <typename E>
struct Named {
  std::string_view name;
  E value;
};

inline constexpr Named<Outcome> kOutcomes[] = {
    {"answer", Outcome::Answer},         {"busy", Outcome::Busy},
    {"no-answer", Outcome::NoAnswer},    {"voice", Outcome::Voice},
    {"failed", Outcome::Failed},         {"no-dial-tone", Outcome::NoDialTone},
    {"answer-tone", Outcome::AnswerTone}, {"prompt", Outcome::Prompt},
};
inline constexpr Named<Verdict> kVerdicts[] = {
    {"free", Verdict::Free},
    {"busy", Verdict::Busy},
    {"rejecting", Verdict::Rejecting},
    {"not-operating", Verdict::NotOperating},
};
inline constexpr Named<ModemKind> kModems[] = {{"hayes", ModemKind::Hayes}, {"racal", ModemKind::Racal}};
inline constexpr Named<OutdialStart> kStarts[] = {{"idle", OutdialStart::Idle},
                                                  {"answer", OutdialStart::Answer}};

// The name of value in table ("?" for none).
template <typename E, size_t N>
constexpr std::string_view NameOf(const Named<E> (&table)[N], E value) {
  for (const auto& n : table)
    if (n.value == value) return n.name;
  return "?";
}

}  // namespace netsim
