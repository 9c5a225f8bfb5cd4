# tq_folder_library(<name> DIR <dir> [DEPS ...] [FORM_DEPS ...])
#
# Builds the plain library <name> from the sources of <dir> (not recursive) and,
# when the folder has forms (files named frmTQ*), a second library <name>_forms
# that links Qt Widgets. Plain libraries never see Qt Widgets.
function(tq_folder_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS;FORM_DEPS" ${ARGN})
  file(GLOB all_src CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  set(plain_src)
  set(form_src)
  foreach(f ${all_src})
    get_filename_component(base ${f} NAME)
    if(base MATCHES "^frmTQ")
      list(APPEND form_src ${f})
    else()
      list(APPEND plain_src ${f})
    endif()
  endforeach()
  if(plain_src)
    add_library(${name} STATIC ${plain_src})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    tq_precompile(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  if(form_src)
    add_library(${name}_forms STATIC ${form_src})
    set_target_properties(${name}_forms PROPERTIES AUTOMOC ON)
    target_link_libraries(${name}_forms PUBLIC ${name} Qt6::Widgets ${A_FORM_DEPS})
    tq_precompile(${name}_forms WIDGETS)
  else()
    add_library(${name}_forms INTERFACE)
    target_link_libraries(${name}_forms INTERFACE ${name} Qt6::Widgets ${A_FORM_DEPS})
  endif()
endfunction()

# tq_precompile(<target> [GTEST] [WIDGETS])
#
# Parses once per target the heavy headers most of its sources include: the
# standard library, with GTEST GoogleTest, with WIDGETS the Qt classes the
# windows and dialogs use. Each source is compiled as if it began with them.
# Through ccache this needs its sloppiness for precompiled headers, which
# scripts/setup.sh sets; -DTQ_PCH=OFF builds without.
option(TQ_PCH "Precompile the common headers of each library and test program" ON)
set(TQ_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view>
  <tuple> <utility> <vector>)
set(TQ_PCH_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFileDialog>
  <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton>
  <QRadioButton> <QSpinBox> <QString> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)
function(tq_precompile target)
  if(NOT TQ_PCH)
    return()
  endif()
  cmake_parse_arguments(A "GTEST;WIDGETS" "" "" ${ARGN})
  set(headers ${TQ_PCH_STD})
  if(A_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(A_WIDGETS)
    list(APPEND headers ${TQ_PCH_WIDGETS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without its time stamps clang's precompiled header is the same from one
    # build to the next, so ccache finds the sources that include it.
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()
