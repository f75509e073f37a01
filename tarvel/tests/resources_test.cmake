# tarvel's resources, read back from the program's resource script: every dialog template, menu,
# bitmap and icon against one table per kind. Include from tarvel/tests/CMakeLists.txt.
handheld_test(tarvel_resources_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
    LIBS platform_host platform_testing)
target_include_directories(tarvel_resources_test PRIVATE ${PROJECT_SOURCE_DIR}/tarvel)
handheld_embed_resources(tarvel_resources_test RC ${PROJECT_SOURCE_DIR}/tarvel/tarvel.rc)
