// A serial port through termios. DTR and RTS go through TIOCMBIS/TIOCMBIC,
// carrier comes from TIOCMGET (read at most every few milliseconds), BREAK
// through TIOCSBRK/TIOCCBRK. A DTR drop lasts at least half a second on the
// line (DtrHold). A port without modem lines (a pseudo-terminal)
// has no carrier and ignores DTR, RTS and BREAK. A port that goes away (a USB
// adapter unplugged) loses carrier and swallows what is sent. The port is
// locked while open, as other serial programs lock it (PortLock).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/linux/lines/dtr_hold.h"
#include "platform/linux/lines/internal.h"
#include "platform/linux/lines/port_lock.h"

namespace pc::lines {

namespace {

constexpr uint64_t kModemPollMicros = 20'000;
constexpr uint64_t kKeptRetryMicros = 1000;  // bytes kept over a DTR drop that the port did not take

// The open ports' descriptors, for a crash.
volatile sig_atomic_t g_openPorts[4] = {-1, -1, -1, -1};

void NoteOpenPort(int fd, bool open) {
  for (volatile sig_atomic_t& slot : g_openPorts)
    if (slot == (open ? -1 : fd)) {
      slot = open ? fd : -1;
      return;
    }
}

struct Speed {
  uint32_t baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},
                             {150, B150},     {200, B200},     {300, B300},     {600, B600},
                             {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
                             {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
                             {115200, B115200}};

// The nearest speed the port knows at or below baud.
speed_t SpeedCode(uint32_t baud) {
  speed_t code = B50;
  for (const Speed& s : kSpeeds)
    if (s.baud <= baud) code = s.code;
  return code;
}

uint32_t BaudOf(speed_t code) {
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 0;
}

void SetFormat(termios& t, const LineSettings& s) {
  static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  t.c_cflag |= kSizes[(s.dataBits >= 5 && s.dataBits <= 8 ? s.dataBits : 8) - 5];
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  switch (s.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  t.c_iflag &= ~INPCK;  // bytes with parity errors are passed on as the UART would
}

LineSettings FormatOf(const termios& t) {
  LineSettings s;
  s.baud = BaudOf(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  if (!(t.c_cflag & PARENB)) s.parity = 'N';
  else if (t.c_cflag & CMSPAR) s.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
  else s.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
  return s;
}

class TtyLine final : public LineDevice {
 public:
  ~TtyLine() override { Gone(); }

  bool Open(const std::string& path, std::string& error);
  void Configure(const LineSettings& settings) override;
  void SetDtr(bool on) override {
    if (modemLines_) dtr_.Set(on);
  }
  void SetRts(bool on) override { ModemLine(TIOCM_RTS, on); }
  void SetBreak(bool on) override {
    if (fd_ >= 0) ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
  }
  bool Carrier() override { return carrier_; }
  size_t Read(uint8_t* buffer, size_t max) override;
  size_t Write(const uint8_t* data, size_t count) override;
  int Fd() const override { return fd_; }
  std::string Lost() const override { return lost_; }
  void Advance(uint64_t nowMicros) override;
  uint64_t MicrosToNextEvent(uint64_t) override {
    return dtr_.Kept().empty() || dtr_.Holding() ? dtr_.MicrosToRaise() : kKeptRetryMicros;
  }
  void Release(bool dtrUp) override;
  bool CurrentSettings(LineSettings& settings) override {
    settings = found_;
    return found_.baud != 0;
  }

 private:
  void ModemLine(int bit, bool on) {
    if (fd_ >= 0 && modemLines_) ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
  }
  void PollCarrier();
  size_t WriteNow(const uint8_t* data, size_t count);
  void SendKept();
  // The device is closed; why tells when it went away by itself.
  void Gone(const std::string& why = {}) {
    if (fd_ >= 0) {
      NoteOpenPort(fd_, false);
      ::close(fd_);
    }
    fd_ = -1;
    carrier_ = false;
    lock_.Release();
    if (!why.empty()) lost_ = "the line was lost: " + why;
  }

  int fd_ = -1;
  PortLock lock_;
  DtrHold dtr_{[this](bool on) { ModemLine(TIOCM_DTR, on); }};
  bool modemLines_ = true;
  bool carrier_ = false;
  uint64_t lastPoll_ = 0;
  LineSettings found_{0, 8, 'N', 1};
  std::string lost_;  // why the device went away while open
};

// The lock file is taken before the open, which may raise DTR: a port that
// another program holds is left alone.
bool TtyLine::Open(const std::string& path, std::string& error) {
  std::string inUse;
  if (!lock_.TakeFile(path, inUse)) {
    error = path + ": " + inUse;
    return false;
  }
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0 || !lock_.TakeDevice(fd_, inUse)) {
    error = path + ": " + (fd_ < 0 ? std::strerror(errno) : inUse.empty() ? "not a serial port" : inUse);
    Gone();
    return false;
  }
  found_ = FormatOf(t);
  const LineSettings keep = found_;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);  // the driver does XON/XOFF itself
  // With O_NONBLOCK, VMIN 1 makes a read without data fail with EAGAIN, so
  // that a read of 0 bytes means the port hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  SetFormat(t, keep);
  ::tcsetattr(fd_, TCSANOW, &t);
  NoteOpenPort(fd_, true);
  PollCarrier();
  return true;
}

void TtyLine::Configure(const LineSettings& settings) {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return;
  cfsetispeed(&t, SpeedCode(settings.baud));
  cfsetospeed(&t, SpeedCode(settings.baud));
  SetFormat(t, settings);
  ::tcsetattr(fd_, TCSADRAIN, &t);
}

void TtyLine::PollCarrier() {
  int bits = 0;
  if (fd_ < 0 || !modemLines_) return;
  if (::ioctl(fd_, TIOCMGET, &bits) == 0) {
    carrier_ = bits & TIOCM_CAR;
  } else if (errno == ENOTTY || errno == EINVAL) {
    modemLines_ = false;  // a pseudo-terminal
    carrier_ = false;
  } else {
    Gone();
  }
}

void TtyLine::Advance(uint64_t nowMicros) {
  dtr_.RaiseIfDue();
  SendKept();
  if (nowMicros - lastPoll_ < kModemPollMicros) return;
  lastPoll_ = nowMicros;
  PollCarrier();
}

size_t TtyLine::Read(uint8_t* buffer, size_t max) {
  if (fd_ < 0) return 0;
  const ssize_t n = ::read(fd_, buffer, max);
  if (n > 0) return size_t(n);
  if (n == 0) Gone("the device hung up");
  else if (errno != EAGAIN && errno != EINTR) Gone(std::strerror(errno));  // unplugged
  return 0;
}

// While DTR is held low, and until what was kept then has gone out, bytes
// are kept in order.
size_t TtyLine::Write(const uint8_t* data, size_t count) {
  if (fd_ < 0) return count;
  if (dtr_.Holding() || !dtr_.Kept().empty()) {
    if (!dtr_.Keep(data, count)) return 0;
    SendKept();
    return count;
  }
  return WriteNow(data, count);
}

void TtyLine::SendKept() {
  std::string& kept = dtr_.Kept();
  if (dtr_.Holding() || kept.empty()) return;
  if (fd_ >= 0) kept.erase(0, WriteNow(reinterpret_cast<const uint8_t*>(kept.data()), kept.size()));
  if (fd_ < 0) kept.clear();  // the port went away: swallowed like any write
}

size_t TtyLine::WriteNow(const uint8_t* data, size_t count) {
  const ssize_t n = ::write(fd_, data, count);
  if (n >= 0) return size_t(n);
  if (errno == EAGAIN || errno == EINTR) return 0;
  Gone(std::strerror(errno));
  return count;
}

// DTR stays up only when asked: HUPCL is cleared so that closing keeps it.
void TtyLine::Release(bool dtrUp) {
  if (fd_ < 0) return;
  dtr_.Finish(dtrUp);
  SendKept();
  if (fd_ < 0) return;
  termios t{};
  if (::tcgetattr(fd_, &t) == 0) {
    if (dtrUp) t.c_cflag &= ~HUPCL;
    else t.c_cflag |= HUPCL;
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  if (!dtrUp) ModemLine(TIOCM_DTR, false);
  Gone();
}

}  // namespace

void KeepSerialPortsUp() {
  for (const sig_atomic_t fd : g_openPorts) {
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) continue;
    t.c_cflag &= ~HUPCL;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  RemovePortLockFiles();  // the next program may take the ports (their flocks go with the process)
}

std::unique_ptr<LineDevice> OpenTty(const std::string& path, std::string& error) {
  return OpenAs<TtyLine>(path, error);
}

}  // namespace pc::lines
