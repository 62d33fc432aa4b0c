# Configures small source trees with qm_check_layers and checks which ones it
# refuses: each case is one library "feature" (or "shell") with one source
# that includes one header. Run with cmake -P (see CMakeLists.txt).

# case name | the including library | the header it includes | what it links | refused?
cmake_policy(SET CMP0007 NEW)
set(cases
    "frame header from a feature|feature|shell/app/AppDelegate.h|qm_shell|YES"
    "main window from a feature|feature|shell/main_window/MainWindowController.h|qm_shell|YES"
    "the host from a feature|feature|shell/main_window/ScreenHost.h|qm_shell|NO"
    "the frame's own header|shell|shell/app/AppDelegate.h||NO"
    "a library not linked|feature|shell/main_window/ScreenHost.h||YES")

set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 including)
  list(GET fields 2 header)
  list(GET fields 3 links)
  list(GET fields 4 refused)
  string(MAKE_C_IDENTIFIER "${name}" dir)
  set(root ${WORK}/${dir})
  file(REMOVE_RECURSE ${root})
  foreach(h shell/app/AppDelegate.h shell/main_window/MainWindowController.h shell/main_window/ScreenHost.h)
    file(WRITE ${root}/src/${h} "#pragma once\n")
  endforeach()
  file(WRITE ${root}/src/shell/Shell.cpp "int shell() { return 0; }\n")
  file(WRITE ${root}/src/feature/Feature.cpp "int feature() { return 0; }\n")
  file(APPEND ${root}/src/${including}/Includes.cpp "#include \"${header}\"\n")
  file(WRITE ${root}/src/shell/CMakeLists.txt "qm_add_library(shell)\n")
  file(WRITE ${root}/src/feature/CMakeLists.txt "qm_add_library(feature LIBS ${links})\n")
  file(WRITE ${root}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\n"
       "project(LayerCheck LANGUAGES CXX)\n"
       "include(${QM_CMAKE_DIR}/Quillmate.cmake)\n"
       "add_subdirectory(src/shell)\n"
       "add_subdirectory(src/feature)\n"
       "get_property(all_libs GLOBAL PROPERTY QM_ALL_LIBS)\n"
       "qm_check_layers(\${all_libs})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build -G Ninja
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(was NO)
  else()
    set(was YES)
  endif()
  if(NOT was STREQUAL refused)
    message(SEND_ERROR "${name}: refused ${was}, expected ${refused}\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(refused STREQUAL YES AND NOT err MATCHES "Includes\\.cpp includes ${header}")
    message(SEND_ERROR "${name}: the refusal does not name the file and the header\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
