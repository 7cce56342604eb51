# The warnings every target is built with, the cross-compiled Windows check
# program's too. LUMAREX_WERROR makes them errors, in every build, as CI
# builds: no warning comes back unseen, and no build folder is rebuilt
# because one script asked for other flags than another. (-DLUMAREX_WERROR=OFF
# is there for a compiler newer than the code, with warnings of its own.)
option(LUMAREX_WERROR "Treat compiler warnings as errors" ON)
set(LUMAREX_WARNINGS -Wall -Wextra)
if(LUMAREX_WERROR)
  list(APPEND LUMAREX_WARNINGS -Werror)
endif()
