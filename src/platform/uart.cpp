// The four 8250/16450 UARTs of the emulated PC.
#include "platform/machine.h"

namespace pc {

void AttachUarts(Machine& machine) { (void)machine; }

}  // namespace pc
