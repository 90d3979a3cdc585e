#pragma once

namespace platform {

// Before the first window, Qt's accessibility bridge connects to the
// desktop's session bus, the accessibility bus and its registry, and waits on
// each of them without a bound of its own: a bus that takes connections and
// never answers keeps every window from showing. This asks the same buses the
// same questions first, within a second in all. When one of them does not
// answer in time, this run goes without them (no accessibility, rather than
// no program). Call it before the application object exists.
void checkMessageBuses();

} // namespace platform
