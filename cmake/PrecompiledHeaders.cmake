# Precompiled headers, shared across targets so that each is built once per build folder.
#
# A precompiled header is usable only by compiles with the same code-generation flags (optimisation
# level, position-independent code or executable, Qt's definitions), so the targets fall into four
# families, each with a small host target that builds the family's header and that the others
# reuse (REUSE_FROM): test programs with and without Qt, and libraries and modules with and
# without Qt. Programs, benchmarks and fuzz targets keep compiling without one.
#
# GCC leaves the standard library headers' own diagnostic pragmas out of a precompiled header, and
# its optimiser then warns about the library's code; so with GCC the libraries and modules, which
# it compiles optimised outside Debug builds, take a precompiled header only in Debug builds. Test
# programs compile unoptimised and take one always.
#
# Every velmora_library, velmora_module and velmora_test registers itself; velmora_precompile_headers(),
# called once after every folder was added, sorts them into the families.

set(VELMORA_PCH_STD <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstring> <functional> <map>
    <memory> <mutex> <optional> <span> <string> <string_view> <thread> <utility> <vector>)
set(VELMORA_PCH_TEST <gtest/gtest.h>)
set(VELMORA_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit> <QListWidget> <QPushButton> <QRadioButton> <QString>
    <QTreeWidget> <QVBoxLayout> <QWidget>)

option(VELMORA_PRECOMPILED_HEADERS "Share precompiled headers among the targets" ON)

function(velmora_pch_register kind target)
  set_property(GLOBAL APPEND PROPERTY VELMORA_PCH_${kind} ${target})
endfunction()

# Sets `out_var` to TRUE when compiling `target` takes Qt's usage requirements: a Qt target is
# among its link libraries, or among the interface link libraries of one of them, transitively.
function(_velmora_compiles_with_qt target out_var)
  get_target_property(todo ${target} LINK_LIBRARIES)
  set(seen "")
  set(found FALSE)
  while(todo AND NOT found)
    list(POP_FRONT todo item)
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()  # link-only or conditional entries carry no compile requirements here
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt[0-9]*::")
      set(found TRUE)
    elseif(TARGET ${item})
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND todo ${next})
      endif()
    endif()
  endwhile()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# The host of one family: an executable (for test programs) or a static library, compiled like
# the family's targets, whose precompiled header they reuse.
function(_velmora_pch_host host kind qt headers)
  if(kind STREQUAL "test")
    add_executable(${host} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp)
    target_compile_options(${host} PRIVATE -O0)
    target_link_libraries(${host} PRIVATE GTest::gtest Threads::Threads)
  else()
    add_library(${host} STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp)
  endif()
  if(qt)
    target_link_libraries(${host} PRIVATE Qt6::Widgets)
  endif()
  velmora_warnings(${host})
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

function(velmora_precompile_headers)
  if(NOT VELMORA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(kinds test)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(APPEND kinds code)
  endif()
  foreach(kind IN LISTS kinds)
    get_property(targets GLOBAL PROPERTY VELMORA_PCH_${kind})
    set(headers ${VELMORA_PCH_STD})
    if(kind STREQUAL "test")
      list(APPEND headers ${VELMORA_PCH_TEST})
    endif()
    foreach(target IN LISTS targets)
      _velmora_compiles_with_qt(${target} qt)
      if(qt)
        set(host velmora_pch_${kind}_qt)
        set(family_headers ${headers} ${VELMORA_PCH_QT})
      else()
        set(host velmora_pch_${kind})
        set(family_headers ${headers})
      endif()
      if(NOT TARGET ${host})
        _velmora_pch_host(${host} ${kind} ${qt} "${family_headers}")
      endif()
      target_precompile_headers(${target} REUSE_FROM ${host})
    endforeach()
  endforeach()
endfunction()
