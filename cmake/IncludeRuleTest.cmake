# Checks the include rule's check on a small tree of its own: each case is one file, and the check
# must name exactly its broken includes, each with its line.
#
#   cmake -DWORK=<scratch folder> -P cmake/IncludeRuleTest.cmake

if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<scratch folder> -P IncludeRuleTest.cmake")
endif()

# file | the path it includes | broken?
set(_cases
  "platform/core/Value.cpp|platform/core/Error.h|no"
  "platform/core/Value.h|lumen/core/Lumen.h|yes"               # a library above
  "platform/gpu/GpuContext.cpp|platform/gpu/soft/SoftDevice.h|yes" # the core naming a device
  "platform/gpu/soft/SoftDevice.cpp|platform/gpu/GpuContext.h|no"
  "platform/gpu/gl/GlDevice.cpp|platform/gpu/soft/SoftDevice.h|yes" # one device naming another
  "platform/host/sdl/SdlHost.cpp|platform/audio/sdl/SdlAudio.h|no"  # one library, two folders
  "shader_assembler/Assembler.cpp|lumen/core/Lumen.h|no"
  "lumen/core/Lumen.cpp|platform/host/headless/HeadlessHost.h|yes"
  "devodeVuder/Armature.cpp|lumen/display/Sprite.h|no"
  "devodeVuder/Bone.cpp|game/rules/Data.h|yes"
  "game/rules/Data.cpp|game/view/Sysinfo.h|yes"           # a folder after it
  "game/view/Sysinfo.cpp|game/rules/Records.h|no"
  "game/play/GP.cpp|game/startmenu/SM.h|yes"
  "game/shell/World.cpp|game/play/GP.h|no"
  "game/shell/Gloamreach.cpp|game/Stray.h|yes"            # outside the map
  "game/Stray.h|game/rules/Data.h|yes"                    # a file outside the map
)

file(REMOVE_RECURSE "${WORK}")
set(_expected "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _file)
  list(GET _fields 1 _included)
  list(GET _fields 2 _broken)
  file(WRITE "${WORK}/${_file}" "// a case\n#include \"${_included}\"\n")
  if(_broken STREQUAL "yes")
    if(_file STREQUAL "game/Stray.h")
      list(APPEND _expected "${_file}:")
    else()
      list(APPEND _expected "${_file}:2:")
    endif()
  endif()
endforeach()

# Files whose text above a wrong include holds what a CMake list would read as its own syntax: an
# unclosed "[", a lone "]", ";" and a "\\" at a line's end; and text outside ASCII amid a line,
# which file(STRINGS) splits in two. Each wrong include must be seen, and named with its own line.
function(_case_with_text file line text)
  file(WRITE "${WORK}/${file}" "${text}")
  set(_expected ${_expected} "${file}:${line}:" PARENT_SCOPE)
endfunction()
_case_with_text(game/rules/Draw.h 4 [=[
// a draw in [0, 1), and in 中文 too
#include "game/rules/Data.h"
int kept;
#include "game/shell/World.h"
]=])
_case_with_text(game/view/Lists.cpp 3 [=[
// one; two … three
int a; int b;
#include "game/play/GP.h"
]=])
_case_with_text(game/battle/Closed.cpp 2 [=[
int table[4]; // a ] alone, then [ a pair; with @c and @e ] in it
#include "game/startmenu/SM.h"
]=])
_case_with_text(game/play/Macro.cpp 4 [=[
#define TWICE(x) \
    (x) + \
    (x)
#include "game/shell/World.h"
]=])

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CMAKE_CURRENT_LIST_DIR}/IncludeRule.cmake"
  RESULT_VARIABLE _result ERROR_VARIABLE _report OUTPUT_VARIABLE _out)
string(APPEND _report "${_out}")
if(_result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with broken includes:\n${_report}")
endif()

set(_named "")
string(REPLACE "\n" ";" _lines "${_report}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([a-zA-Z_/]+\\.(h|cpp):([0-9]+:)?) ")
    list(APPEND _named "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT _expected)
list(SORT _named)
if(NOT _named STREQUAL _expected)
  message(FATAL_ERROR "the check named\n  ${_named}\nbut the broken ones are\n  ${_expected}\nIts report:\n${_report}")
endif()
list(LENGTH _expected _count)
message("the check names all ${_count} broken includes of the cases and no other")
