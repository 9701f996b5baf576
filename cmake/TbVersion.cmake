# Version records: every deliverable (program, library, plug-in) carries one, in an ELF section
# "tb_version" of its own file, which GetFileVersionInfo (Win32Version.h) reads back. The record
# holds the version strings of the English (United States, Unicode) block, 040904b0, as
# NUL-separated name and value pairs.

set(TB_VERSION_MAJOR 1)
set(TB_VERSION_MINOR 0)
set(TB_VERSION_BUILD 1)
set(TB_VERSION_SERVICE_PACK 0)
set(TB_FILE_VERSION "${TB_VERSION_MAJOR}.${TB_VERSION_MINOR}.${TB_VERSION_BUILD}.${TB_VERSION_SERVICE_PACK}")
set(TB_PRODUCT_VERSION_TEXT
    "Version ${TB_VERSION_MAJOR}.${TB_VERSION_MINOR}, Build ${TB_VERSION_BUILD}, Service Pack ${TB_VERSION_SERVICE_PACK}")
set(TB_COMPANY_NAME "Vexlor Systems")

# tb_version_record(<target>): adds a generated source holding the target's record.
function(tb_version_record target)
  get_target_property(already ${target} TB_VERSION_RECORD)
  if(already)
    return()
  endif()
  set(file ${CMAKE_BINARY_DIR}/version/${target}.version.cpp)
  string(MAKE_C_IDENTIFIER ${target} symbol)
  set(block "\\\\StringFileInfo\\\\040904b0\\\\")
  set(pairs "")
  foreach(pair IN ITEMS "CompanyName=${TB_COMPANY_NAME}" "FileDescription=${target}"
                        "FileVersion=${TB_FILE_VERSION}" "InternalName=${target}"
                        "ProductVersion=${TB_FILE_VERSION}")
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 value)
    # Each text is a literal of its own, so a value that starts with a digit never runs into the NUL.
    string(APPEND pairs "    \"${block}${name}\" \"\\0\" \"${value}\" \"\\0\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Generated: the version record of ${target}.
extern \"C\" __attribute__((section(\"tb_version\"), used, visibility(\"hidden\")))
const char kTbVersionRecord_${symbol}[] =
    \"TbVersionRecord\" \"\\0\"
${pairs};
")
  target_sources(${target} PRIVATE ${file})
  set_target_properties(${target} PROPERTIES TB_VERSION_RECORD ON)
endfunction()

# tb_version_records(<folder>): gives a record to every program and shared library defined in
# <folder> and below, except test programs and fuzzers.
function(tb_version_records folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    if(target MATCHES "Tests$|^fuzz_|Fuzzer$|^TbCamTest$")
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    tb_version_record(${target})
  endforeach()
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    tb_version_records(${child})
  endforeach()
endfunction()
