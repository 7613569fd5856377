// The headless Linux platform for the serial benchmarks, apart from the
// screen headers (curses has a type of the screen namespace's name).
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/linux_backend.h"
#include "platform/machine.h"

namespace {

struct Host {
  std::unique_ptr<pc::host::LinuxBackend> backend;
  std::unique_ptr<pc::Machine> machine;
  ~Host() {
    if (machine) machine->ShutdownDevices();
  }
};

}  // namespace

// A machine with its UARTs on the real clock; COM1 is portName.
std::shared_ptr<void> StartLinuxMachine(const std::string& portName) {
  setenv("ZOLT206_COM1", portName.c_str(), 1);
  pc::host::BackendSetup setup;
  setup.screen = false;
  setup.sound = "off";
  setup.openLine = &pc::OpenLineDevice;
  std::string error;
  auto host = std::make_shared<Host>();
  host->backend = pc::host::LinuxBackend::Create(setup, error);
  if (!host->backend) return nullptr;
  host->machine = std::make_unique<pc::Machine>(*host->backend);
  pc::SetCurrentMachine(host->machine.get());
  pc::AttachUarts(*host->machine);
  return host;
}
