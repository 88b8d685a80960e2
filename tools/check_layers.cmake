# Fails when a source file includes a header of a higher layer or of a sibling.
# The layers, lowest first: platform, app, framework, then menu and games side by side,
# then shell. A game includes only its own folder among the games.
#   cmake -DSOURCE_DIR=<repo> [-DSTAMP=<file>] -P tools/check_layers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: set SOURCE_DIR")
endif()

set(rank_platform 0)
set(rank_app 1)
set(rank_framework 2)
set(rank_menu 3)
set(rank_games 3)
set(rank_shell 4)

set(errors "")
foreach(layer platform app framework menu games shell)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    string(REGEX MATCH "^games/[^/]+" own_game "${f}")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" inc "${line}")
      string(REGEX MATCH "^[^/]+" top "${inc}")
      if(NOT DEFINED rank_${top})
        continue()
      endif()
      set(bad FALSE)
      if(rank_${top} GREATER rank_${layer})
        set(bad TRUE)
      elseif(rank_${top} EQUAL rank_${layer} AND NOT top STREQUAL layer)
        set(bad TRUE)  # menu and games are siblings
      elseif(top STREQUAL "games" AND layer STREQUAL "games")
        string(REGEX MATCH "^games/[^/]+" inc_game "${inc}")
        if(NOT inc_game STREQUAL own_game)
          set(bad TRUE)
        endif()
      endif()
      if(bad)
        string(APPEND errors "  ${f} includes ${inc}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Layering: a layer includes only lower ones "
          "(shell -> games, menu -> framework -> app -> platform):\n${errors}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
