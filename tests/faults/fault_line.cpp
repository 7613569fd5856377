/*
 * Passes port commands and bytes through to an inner line device until a trigger text has gone by,
 * then cuts the line for good. Read and Write keep the traffic in received_ and sent_, so a
 * trigger split over several calls is still found. Once fallen_ is set, by either of them or by
 * FallNow, commands and written bytes go nowhere and Read hands out only the last words.
 */
#include "faults/fault_line.h"

#include <algorithm>
#include <cstdint>

namespace faults {

FallingLine::FallingLine(std::unique_ptr<pc::LineDevice> inner, Fall fall)
    : inner_(std::move(inner)), fall_(std::move(fall)) {}

// After the fall the port's commands reach nobody.
void FallingLine::Configure(const pc::LineSettings& settings) {
  if (!fallen_) inner_->Configure(settings);
}
void FallingLine::SetDtr(bool on) {
  if (!fallen_) inner_->SetDtr(on);
}
void FallingLine::SetRts(bool on) {
  if (!fallen_) inner_->SetRts(on);
}
void FallingLine::SetBreak(bool on) {
  if (!fallen_) inner_->SetBreak(on);
}

bool FallingLine::Carrier() { return !fallen_ && inner_->Carrier(); }

// Bytes up to the end of the trigger pass; the rest of the chunk is lost
// with the line.
size_t FallingLine::Read(uint8_t* buffer, size_t max) {
  if (fallen_) {
    const size_t n = std::min(max, fall_.lastWords.size() - lastWordsSaid_);
    fall_.lastWords.copy(reinterpret_cast<char*>(buffer), n, lastWordsSaid_);
    lastWordsSaid_ += n;
    return n;
  }
  size_t n = inner_->Read(buffer, max);
  if (fall_.afterReceived.empty()) return n;
  const size_t before = received_.size();
  received_.append(reinterpret_cast<const char*>(buffer), n);
  // Steps back far enough for a trigger that straddles two reads: with 10 bytes before and a
  // trigger of 7, a match at 4 would end on the first new byte.
  const size_t from = before >= fall_.afterReceived.size() ? before - fall_.afterReceived.size() + 1 : 0;
  const size_t at = received_.find(fall_.afterReceived, from);
  if (at == std::string::npos) return n;
  // With a match at 8, a trigger of 7 and 10 bytes before, 5 bytes of this chunk pass.
  n = at + fall_.afterReceived.size() - before;
  fallen_ = true;
  return n;
}

size_t FallingLine::Write(const uint8_t* data, size_t count) {
  // Claims the whole chunk as sent, so the caller sees no failed write.
  if (fallen_) return count;
  const size_t n = inner_->Write(data, count);
  const size_t before = sent_.size();
  sent_.append(reinterpret_cast<const char*>(data), n);
  const size_t from = before >= fall_.afterSent.size() ? before - fall_.afterSent.size() + 1 : 0;
  if (!fall_.afterSent.empty() && sent_.find(fall_.afterSent, from) != std::string::npos) fallen_ = true;
  return n;
}

uint64_t FallingLine::MicrosToNextEvent(uint64_t nowMicros) {
  if (!fallen_) return inner_->MicrosToNextEvent(nowMicros);
  // Last words still unread are due at once; after them nothing more will happen.
  return lastWordsSaid_ < fall_.lastWords.size() ? 0 : UINT64_MAX;
}

}  // namespace faults
