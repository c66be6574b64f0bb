# The fuzz targets of the readers of outside files, and the replay of their kept inputs.
#
# Each target is one source file of fuzz/. The fuzz build (scripts/fuzz-project-reader.sh) links
# them with libFuzzer; every build links them with ReplayMain.cpp as replay_<target>, and the test
# fuzz_replay_<target> passes the target's seeds (fuzz/seeds/<target>) and kept findings
# (tests/data/fuzz-regressions-<target>) through the real reader, so a mended fault stays mended.
set(PLUVIX_READER_FUZZ_TARGETS okrim_fuzz mif_set_fuzz xml_file_fuzz merge_file_fuzz dxf_file_fuzz
  shapefile_set_fuzz spreadsheet_paste_fuzz settings_file_fuzz mod_file_fuzz text_import_fuzz)
set(PLUVIX_READER_FUZZ_SOURCE_okrim_fuzz OkrimFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_mif_set_fuzz MifSetFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_xml_file_fuzz XmlFileFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_merge_file_fuzz MergeFileFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_dxf_file_fuzz DxfFileFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_shapefile_set_fuzz ShapefileSetFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_spreadsheet_paste_fuzz SpreadsheetPasteFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_settings_file_fuzz SettingsFileFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_mod_file_fuzz ModFileFuzz.cpp)
set(PLUVIX_READER_FUZZ_SOURCE_text_import_fuzz TextImportFuzz.cpp)
set(PLUVIX_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# What a reader target needs: the model, the default data base the build writes and the example
# project the program ships.
function(pluvix_reader_fuzz_setup target)
  target_link_libraries(${target} PRIVATE pluvix_core)
  target_include_directories(${target} PRIVATE ${PLUVIX_FUZZ_DIR})
  target_compile_definitions(${target} PRIVATE
    PLUVIX_FUZZ_DATABASE="${CMAKE_BINARY_DIR}/res/Pluvix.db1"
    PLUVIX_FUZZ_EXAMPLE="${PROJECT_SOURCE_DIR}/res/examples/Example.pvx")
  add_dependencies(${target} pluvix_default_database)
endfunction()

foreach(target ${PLUVIX_READER_FUZZ_TARGETS})
  set(replay replay_${target})
  add_executable(${replay} ${PLUVIX_FUZZ_DIR}/${PLUVIX_READER_FUZZ_SOURCE_${target}} ${PLUVIX_FUZZ_DIR}/ReplayMain.cpp)
  pluvix_reader_fuzz_setup(${replay})
  set(folders ${PLUVIX_FUZZ_DIR}/seeds/${target})
  if(EXISTS ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions-${target})
    list(APPEND folders ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions-${target})
  endif()
  add_test(NAME fuzz_replay_${target} COMMAND ${replay} ${folders})
  set_tests_properties(fuzz_replay_${target} PROPERTIES
    ENVIRONMENT "PLUVIX_DATA_DIR=${CMAKE_BINARY_DIR}/test-output/program-data")
endforeach()
