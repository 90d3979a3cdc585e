#include "platform/message_buses.h"

namespace platform {

// Windows has no message bus between a program and its screen reader.
void checkMessageBuses() {}

} // namespace platform
