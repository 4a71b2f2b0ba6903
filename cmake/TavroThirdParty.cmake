# Third-party libraries, all from Debian's packages.
#
# Header-only libraries serve both builds. The Windows build must not see the host's
# whole /usr/include, so their headers are linked into a folder of their own.

set(TAVRO_HOST_INCLUDE /usr/include)
if(CMAKE_CROSSCOMPILING)
  set(TAVRO_HEADER_DIR ${CMAKE_BINARY_DIR}/third-party-headers)
  file(MAKE_DIRECTORY ${TAVRO_HEADER_DIR})
  foreach(h nlohmann asio asio.hpp CLI)
    if(EXISTS ${TAVRO_HOST_INCLUDE}/${h} AND NOT EXISTS ${TAVRO_HEADER_DIR}/${h})
      file(CREATE_LINK ${TAVRO_HOST_INCLUDE}/${h} ${TAVRO_HEADER_DIR}/${h} SYMBOLIC)
    endif()
  endforeach()
  set(TAVRO_THIRD_PARTY_INCLUDE ${TAVRO_HEADER_DIR})
else()
  set(TAVRO_THIRD_PARTY_INCLUDE ${TAVRO_HOST_INCLUDE})
endif()

add_library(third_party_json INTERFACE)
target_include_directories(third_party_json SYSTEM INTERFACE ${TAVRO_THIRD_PARTY_INCLUDE})

add_library(third_party_asio INTERFACE)
target_include_directories(third_party_asio SYSTEM INTERFACE ${TAVRO_THIRD_PARTY_INCLUDE})
target_compile_definitions(third_party_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(WIN32)
  # Debian's Asio (1.22) shuts its IOCP scheduler down twice when an io_context is
  # destroyed, and the second time closes the timer thread's event handle again, which
  # may by then belong to something else (a socket, the instance mutex). The select
  # reactor has no such thread; it is plenty for a receiver of at most 10 connections.
  target_compile_definitions(third_party_asio INTERFACE ASIO_DISABLE_IOCP)
  target_link_libraries(third_party_asio INTERFACE ws2_32 mswsock)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(third_party_asio INTERFACE Threads::Threads)
endif()

add_library(third_party_cli11 INTERFACE)
target_include_directories(third_party_cli11 SYSTEM INTERFACE ${TAVRO_THIRD_PARTY_INCLUDE})

# GoogleTest: the host's packaged build natively; built from Debian's source copy for Windows.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gmock ALIAS gmock)
  endif()
else()
  find_package(GTest REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(GIO IMPORTED_TARGET gio-2.0)
  pkg_check_modules(APPINDICATOR IMPORTED_TARGET ayatana-appindicator3-0.1)
endif()
