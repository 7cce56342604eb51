# The warnings every target is built with, the cross-compiled Windows check
# program's too. LUMAREX_WERROR makes them errors: the project's own scripts
# (scripts/build.sh, and so CI) turn it on, so that no warning comes back
# unseen. It is off by default: someone else's build, with a newer compiler
# or flags of its own, gets the warnings and still builds.
option(LUMAREX_WERROR "Treat compiler warnings as errors" OFF)
set(LUMAREX_WARNINGS -Wall -Wextra)
if(LUMAREX_WERROR)
  list(APPEND LUMAREX_WARNINGS -Werror)
endif()
