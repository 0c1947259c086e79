# Every target of ours gets the same warning set; third-party headers come in as SYSTEM.
function(gloamreach_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false positives through std::variant and std::optional at -O2.
    target_compile_options(${target} PRIVATE -Wshadow=local -Wno-maybe-uninitialized)
  endif()
  if(GLOAMREACH_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library made of every source under the given folders; new files need no CMake edit.
function(gloamreach_library target)
  set(_srcs)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE _more CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND _srcs ${_more})
  endforeach()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  gloamreach_warnings(${target})
endfunction()
