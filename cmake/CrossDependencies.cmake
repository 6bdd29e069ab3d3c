# What the Windows build made on Debian takes from the host's packages:
# the header-only libraries (CLI11, nlohmann-json), copied into the build
# folder so that the host's own include folder never reaches the Windows
# compiler, and GoogleTest, built for Windows from Debian's sources.
set(TBL_HOST_INCLUDE_DIR /usr/include
    CACHE PATH "Where the host's header-only CLI11 and nlohmann-json are")
set(TBL_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources (Debian package googletest)")

set(_staged ${CMAKE_BINARY_DIR}/host-headers)
foreach(_dir CLI nlohmann)
  if(NOT EXISTS ${TBL_HOST_INCLUDE_DIR}/${_dir})
    message(FATAL_ERROR "${TBL_HOST_INCLUDE_DIR}/${_dir} is missing (Debian packages "
                        "libcli11-dev and nlohmann-json3-dev)")
  endif()
  file(COPY ${TBL_HOST_INCLUDE_DIR}/${_dir} DESTINATION ${_staged})
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_staged})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${_staged})

if(TBL_BUILD_TESTS)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TBL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)  # GTest::gtest_main
endif()
