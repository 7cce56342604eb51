#pragma once

namespace testsupport {

// The ceiling of a wait for something that is bound to happen: far beyond
// what it takes on a busy two-core machine in a sanitizer build, so that
// only a fault ever reaches it. A wait ends as soon as its condition holds,
// so the ceiling costs nothing when all is well.
inline constexpr int patienceMs = 30000;

}  // namespace testsupport
