# Build-wide settings shared by every target.

# The device the local-address probe routes towards, and the default device web address.
set(DEFAULT_DEVICE_HOST "192.168.0.100" CACHE STRING "Host of the default multifunction printer")

add_compile_options(-Wall -Wextra)

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
  add_compile_options(-municode)
  # One self-contained .exe per program: no libstdc++, libgcc or winpthread DLLs beside it.
  add_link_options(-municode -static -static-libgcc -static-libstdc++)
  # Release programs ship without symbols: half the size of each .exe.
  add_link_options($<$<CONFIG:Release>:-s>)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(TAVRO_PLATFORM_SUFFIX posix)
  set(TAVRO_GUI_SUFFIX gtk)
else()
  set(TAVRO_PLATFORM_SUFFIX win)
  set(TAVRO_GUI_SUFFIX win)
endif()

# Collects the sources of a folder: shared ones plus the twins of this platform
# (name_posix.cpp / name_win.cpp, name_gtk.cpp / name_win.cpp), so code needs no #ifdef.
function(tavro_collect_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(kept)
  foreach(f ${all})
    get_filename_component(stem ${f} NAME_WE)
    if(stem MATCHES "_(posix|win|gtk)$")
      if(stem MATCHES "_${TAVRO_PLATFORM_SUFFIX}$" OR stem MATCHES "_${TAVRO_GUI_SUFFIX}$")
        list(APPEND kept ${f})
      endif()
    elseif(NOT stem MATCHES "_test$")
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The version, from project() only: a header for the code (the uninstall entry's
# DisplayVersion) and the resource scripts (the programs' version information).
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavro_version.h.in ${PROJECT_BINARY_DIR}/generated/tavro_version.h @ONLY)
add_library(tavro_version INTERFACE)
target_include_directories(tavro_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
