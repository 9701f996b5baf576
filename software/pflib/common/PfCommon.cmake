# The core that every Photonfocus camera library compiles in (handle, values, result texts,
# header reader, property engine): a source list, not a library of its own, so each camera
# library keeps its own iteration cursor, window record and text buffers. The ASCII command
# exchange (PfPic*) is a list of its own, for the libraries that speak it.
set(PF_COMMON_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB PF_COMMON_SOURCES CONFIGURE_DEPENDS ${PF_COMMON_DIR}/Sources/*.cpp)
file(GLOB PF_PIC_SOURCES CONFIGURE_DEPENDS ${PF_COMMON_DIR}/Sources/PfPic*.cpp)
list(REMOVE_ITEM PF_COMMON_SOURCES ${PF_PIC_SOURCES})

# pf_camera_library(<name> MAP <export map> SOURCES ...): a camera library in Binaries/ that
# exports exactly the names of its map and binds its own calls to itself, never to another
# library's functions of the same names.
function(pf_camera_library name)
  cmake_parse_arguments(ARG "" "MAP" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES} ${PF_COMMON_SOURCES})
  target_include_directories(${name} PUBLIC ${PF_COMMON_DIR}/includes ${CMAKE_CURRENT_SOURCE_DIR}/includes)
  target_link_libraries(${name} PRIVATE pfserial)
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        LINK_DEPENDS ${ARG_MAP})
  target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_MAP} -Wl,-Bsymbolic)
  tb_warnings(${name})
endfunction()

# What the libraries' tests share: their export sets.
if(NOT TARGET PfLibraryTestSupport)
  add_library(PfLibraryTestSupport INTERFACE)
  target_include_directories(PfLibraryTestSupport INTERFACE ${PF_COMMON_DIR}/testing)
endif()

# The core's own tests run it over an EEPROM and registers held in memory; the exchange's run
# against the camera models on the device double.
if(NOT TARGET PfCommonTests)
  file(GLOB PF_COMMON_TESTS CONFIGURE_DEPENDS ${PF_COMMON_DIR}/tests/*.cpp)
  if(PF_COMMON_TESTS)
    tb_test(PfCommonTests SOURCES ${PF_COMMON_TESTS} ${PF_COMMON_SOURCES} ${PF_PIC_SOURCES}
            LIBS pfserial TbDeviceDouble TbCameraModels)
    if(TARGET PfCommonTests)
      target_include_directories(PfCommonTests PRIVATE ${PF_COMMON_DIR}/includes)
    endif()
  endif()
endif()
