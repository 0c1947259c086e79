# The one-way include rule of docs/ARCHITECTURE.md, checked over a source tree:
#
#   cmake -DROOT=<folder that holds platform/, lumen/, ...> -P cmake/IncludeRule.cmake
#
# Every quoted include names a path from that folder. A file may include
#   - its own library or one below it: platform <- lumen (and shader_assembler) <- devodeVuder <- game;
#   - of the platform, the core and its own device or host library only (a library above the
#     platform includes the core alone: a program's main() picks the devices and the host);
#   - of the game, its own folder or one listed before it in the map.
# Each broken include is named with its line; the run fails when there is any, and also when a
# file or an include lies outside every layer of the map, so a new folder is put on the map first.

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P IncludeRule.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "no source folder at \"${ROOT}\"")
endif()

set(_libraries platform lumen devodeVuder game)
# The platform's device and host libraries, by folder; the rest of src/platform/ is its core.
set(_platform_parts gpu/soft gpu/gl text host/headless host/sdl audio/sdl)
set(_platform_target_gpu/soft platform_soft)
set(_platform_target_gpu/gl platform_gl)
set(_platform_target_text platform_text)
set(_platform_target_host/headless platform_headless)
set(_platform_target_host/sdl platform_sdl)
set(_platform_target_audio/sdl platform_sdl)
# The game's folders, lowest first.
set(_game_folders rules settings view screens battle play startmenu shell)

# Sets <prefix>_library (its rank in _libraries), <prefix>_target (the platform's target, for the
# platform), <prefix>_folder (the game's folder rank, for the game) and <prefix>_name, or
# <prefix>_library to -1 for a path outside the map.
function(_place path prefix)
  string(REPLACE "/" ";" _parts "${path}")
  list(GET _parts 0 _top)
  if(_top STREQUAL "shader_assembler")
    set(_top lumen)
  endif()
  list(FIND _libraries "${_top}" _library)
  set(_target "")
  set(_folder -1)
  set(_name "${_top}")
  if(_top STREQUAL "platform")
    set(_target platform)
    foreach(_part IN LISTS _platform_parts)
      if(path MATCHES "^platform/${_part}/")
        set(_target "${_platform_target_${_part}}")
      endif()
    endforeach()
    set(_name "${_target}")
  elseif(_top STREQUAL "game")
    list(LENGTH _parts _depth)
    if(_depth GREATER 2)
      list(GET _parts 1 _sub)
      list(FIND _game_folders "${_sub}" _folder)
    endif()
    if(_folder EQUAL -1)
      set(_library -1)
    else()
      set(_name "game/${_sub}")
    endif()
  endif()
  set(${prefix}_library ${_library} PARENT_SCOPE)
  set(${prefix}_target "${_target}" PARENT_SCOPE)
  set(${prefix}_folder ${_folder} PARENT_SCOPE)
  set(${prefix}_name "${_name}" PARENT_SCOPE)
endfunction()

# Reads a file as a list of its lines, one element a line. A CMake list would otherwise read the
# text's own characters as its syntax: ";" splits a line, "\" before a split joins two, and an
# unclosed "[" (a comment's "[0, 1)") joins every line after it into one, hiding their includes.
# Those characters are written as "@" and a letter first, "@" itself included, so each line comes
# through whole and _unescape gives back its exact text. file(STRINGS) cannot serve: it leaves "["
# and a line's last "\\" to the list, and it splits a line at every run of bytes outside ASCII.
function(_read_lines file out)
  file(READ "${file}" _text)
  string(REPLACE "@" "@a" _text "${_text}")
  string(REPLACE "\\" "@b" _text "${_text}")
  string(REPLACE "[" "@c" _text "${_text}")
  string(REPLACE "]" "@d" _text "${_text}")
  string(REPLACE ";" "@e" _text "${_text}")
  string(REPLACE "\n" ";" _text "${_text}")
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

function(_unescape text out)
  string(REPLACE "@e" ";" text "${text}")
  string(REPLACE "@d" "]" text "${text}")
  string(REPLACE "@c" "[" text "${text}")
  string(REPLACE "@b" "\\" text "${text}")
  string(REPLACE "@a" "@" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT _files)
set(_checked 0)
set(_broken 0)
foreach(_file IN LISTS _files)
  _place("${_file}" from)
  if(from_library EQUAL -1)
    message("${_file}: lies outside every layer of the map")
    math(EXPR _broken "${_broken} + 1")
    continue()
  endif()
  _read_lines("${ROOT}/${_file}" _lines)
  set(_line_number 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _line_number "${_line_number} + 1")
    if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    _unescape("${CMAKE_MATCH_1}" _included)
    math(EXPR _checked "${_checked} + 1")
    _place("${_included}" to)
    set(_why "")
    if(to_library EQUAL -1)
      set(_why "lies outside every layer of the map")
    elseif(to_library GREATER from_library)
      set(_why "${from_name} may not include ${to_name}, a library above it")
    elseif(NOT to_target STREQUAL "" AND NOT to_target STREQUAL "platform"
           AND NOT to_target STREQUAL from_target)
      set(_why "${from_name} may not include ${to_target}: only a program's main() picks a device or a host")
    elseif(from_folder GREATER -1 AND to_folder GREATER from_folder)
      set(_why "${from_name} may not include ${to_name}, a folder after it in the map")
    endif()
    if(NOT _why STREQUAL "")
      message("${_file}:${_line_number}: includes \"${_included}\": ${_why}")
      math(EXPR _broken "${_broken} + 1")
    endif()
  endforeach()
endforeach()

if(_broken GREATER 0)
  message(FATAL_ERROR "the include rule is broken ${_broken} time(s) (${_checked} includes checked)")
endif()
message("0 of ${_checked} includes break the include rule")
