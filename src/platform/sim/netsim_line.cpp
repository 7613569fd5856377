#include "platform/sim/netsim_line.h"

namespace pc {

NetsimLine::NetsimLine(std::shared_ptr<netsim::World> world)
    : world_(std::move(world)), line_(world_->NewLine()) {}

NetsimLine::~NetsimLine() = default;

void NetsimLine::Configure(const LineSettings& settings) { line_->Configure(settings); }
void NetsimLine::SetDtr(bool on) { line_->SetDtr(on); }
void NetsimLine::SetRts(bool) {}  // the modems ignore RTS
void NetsimLine::SetBreak(bool on) { line_->SetBreak(on); }
bool NetsimLine::Carrier() { return line_->Carrier(); }
size_t NetsimLine::Read(uint8_t* buffer, size_t max) { return line_->Read(buffer, max); }

size_t NetsimLine::Write(const uint8_t* data, size_t count) {
  line_->Receive(data, count);
  return count;
}

void NetsimLine::Advance(uint64_t nowMicros) { world_->Advance(nowMicros); }

// Bytes that have arrived already are the reader's business; this is the
// time until the world has something new.
uint64_t NetsimLine::MicrosToNextEvent(uint64_t nowMicros) {
  const uint64_t next = world_->NextEventMicros();
  if (next == UINT64_MAX) return UINT64_MAX;
  return next > nowMicros ? next - nowMicros : 0;
}

}  // namespace pc
