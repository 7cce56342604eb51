// The one source of the target that owns the test programs' precompiled
// header (tests/CMakeLists.txt); the programs reuse it.
