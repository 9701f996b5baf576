# tb_com_server(<name> SOURCES ... [LIBS ...] [TESTS ...]): an in-process COM server, a shared
# library loaded by CoCreateInstance through its registry rows. Only its four exports are
# visible. Its includes/ holds the interfaces for clients; the test program loads the server
# as a client would (TB_COM_SERVER_PATH), never links it.
function(tb_com_server name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;TESTS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Sources
                             PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/includes)
  target_link_libraries(${name} PUBLIC TbPlatformCom TbIncludes PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tb_warnings(${name})
  if(ARG_TESTS)
    tb_test(${name}Tests SOURCES ${ARG_TESTS} LIBS TbPlatformCom TbIncludes ${ARG_LIBS})
    if(TARGET ${name}Tests)
      target_include_directories(${name}Tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/includes)
      add_dependencies(${name}Tests ${name})
      tb_build_paths(${name}Tests PRIVATE TB_COM_SERVER_PATH $<TARGET_FILE:${name}>)
    endif()
  endif()
endfunction()
