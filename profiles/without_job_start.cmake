# Writes the text of one profile of the manifest without its $JOB_START
# line: the profile under which the tests run whole pipelines on programs of
# a few lines, whose gains are far below the cost of starting a real job but
# whose parallel programs are what those tests check. The scheduler's own
# tests cover the start cost itself on the installed profile.
# With -DFREE_NETWORK=ON its messages cost nothing as well.
#   cmake -DMANIFEST=<profiles.txt> -DENTRIES=<entries dir> -DPROFILE=<path>
#         [-DFREE_NETWORK=ON] -DOUT=<file> -P without_job_start.cmake
file(STRINGS ${MANIFEST} _lines REGEX "^[ \t]*profile[ \t]+${PROFILE}[ \t]")
list(LENGTH _lines _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "without_job_start: ${PROFILE} is not named once in ${MANIFEST}")
endif()
string(REGEX REPLACE "\\|.*" "" _line "${_lines}")
string(STRIP "${_line}" _line)
string(REGEX REPLACE "[ \t]+" ";" _words "${_line}")
list(SUBLIST _words 3 -1 _pieces)
set(_text "")
foreach(_piece IN LISTS _pieces)
  file(READ ${ENTRIES}/${_piece} _piece_text)
  string(APPEND _text "${_piece_text}")
endforeach()
string(REGEX REPLACE "(^|\n)[ \t]*\\$JOB_START:[^\n]*" "" _text "${_text}")
if(FREE_NETWORK)
  string(REGEX REPLACE "(^|\n)([ \t]*)\\$NET[0-9]+:[^\n]*" "\\1\\2$NET1:0:0:0;" _text "${_text}")
endif()
file(WRITE ${OUT} "${_text}")
