# -DLUNARO_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# -DLUNARO_SANITIZE=thread with ThreadSanitizer. Applied to every target of the tree.
# -DLUNARO_BUILD_FUZZ=ON (clang only) instruments the whole tree for libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets link the fuzzer itself.
#
# Every executable of a sanitizer build carries the sanitizers' default options and the
# suppressions of cmake/sanitizers/ compiled in (sanitizerDefaults.cpp.in), so that ctest,
# the build-time test listing, the programs the integration tests start and a test run by
# hand all behave the same without any environment. ASAN_OPTIONS, TSAN_OPTIONS,
# UBSAN_OPTIONS and LSAN_OPTIONS still add to or override them.
set(_lunaro_sanitizer_kind "")
if(LUNARO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LUNARO_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  if(LUNARO_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "LUNARO_BUILD_FUZZ goes with AddressSanitizer, not LUNARO_SANITIZE=thread")
  endif()
  # fuzzer-no-link: coverage feedback in every library, the fuzzer's main only in the targets.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(_lunaro_sanitizer_kind "address")
elseif(LUNARO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(_lunaro_sanitizer_kind "address")
elseif(LUNARO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(_lunaro_sanitizer_kind "thread")
elseif(NOT LUNARO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUNARO_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Reads a suppressions file into a C++ string literal body (one line per suppression,
# comments dropped), for the compiled-in defaults.
function(_lunaro_suppressions_literal file out_var)
  set(text "")
  if(EXISTS ${file})
    file(STRINGS ${file} lines)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      string(REPLACE "\\" "\\\\" line "${line}")
      string(REPLACE "\"" "\\\"" line "${line}")
      string(APPEND text "\"${line}\\n\"\n")
    endforeach()
  endif()
  if(text STREQUAL "")
    set(text "\"\"")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Adds the defaults source to every executable of the tree once all directories are read.
function(_lunaro_add_sanitizer_defaults_in dir source)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${source})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lunaro_add_sanitizer_defaults_in(${sub} ${source})
  endforeach()
endfunction()

if(_lunaro_sanitizer_kind)
  set(_lunaro_supp_dir ${CMAKE_CURRENT_LIST_DIR}/sanitizers)
  _lunaro_suppressions_literal(${_lunaro_supp_dir}/tsan.supp LUNARO_TSAN_SUPPRESSIONS)
  _lunaro_suppressions_literal(${_lunaro_supp_dir}/lsan.supp LUNARO_LSAN_SUPPRESSIONS)
  set(LUNARO_SANITIZER_DEFAULTS_SOURCE ${CMAKE_BINARY_DIR}/lunaro_sanitizer_defaults.cpp)
  configure_file(${_lunaro_supp_dir}/sanitizerDefaults.cpp.in ${LUNARO_SANITIZER_DEFAULTS_SOURCE} @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_lunaro_supp_dir}/tsan.supp ${_lunaro_supp_dir}/lsan.supp)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
    _lunaro_add_sanitizer_defaults_in ${CMAKE_SOURCE_DIR} ${LUNARO_SANITIZER_DEFAULTS_SOURCE})
endif()
