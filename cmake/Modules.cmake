# Programs and modules of the handheld: how a deliverable is declared.
#
#   handheld_program(NAME SOURCES a.cpp ... [RC name.rc] [LIBS lib...] [OUTPUT_NAME file])
#       A program ("NAME.exe"). Its sources define WinMain (platform/winmain.h); the platform
#       supplies main. With RC, the resource script is compiled by windres and embedded, so that
#       FindResourceW/LoadBitmapW/... on the program's instance find its dialogs, menus, bitmaps
#       and icons.
#
#   handheld_module(NAME SOURCES a.cpp ... [RC name.rc] [LIBS lib...] EXPORTS sym... [OUTPUT_NAME f])
#       A shared library ("NAME.dll") loaded with LoadLibraryW. It is compiled with hidden
#       visibility and exports exactly EXPORTS (a version script makes everything else local).
#       Exported functions are declared `extern "C" PLATFORM_EXPORT` (platform/module.h). A
#       `DllMain(HINSTANCE, DWORD, LPVOID)` defined in the module is found without being exported.
#       A test NAME_exports (tool handheld_exports) checks the library exports exactly EXPORTS.
#
#   handheld_embed_resources(TARGET RC name.rc)
#       Embeds a resource script into any other target (for example a test executable that
#       compiles a deliverable's dialog procedures): its resources then belong to the image the
#       target produces (GetModuleHandleW(nullptr) for an executable).
#
#   handheld_platform_part(TARGET)
#       Marks a program or module as the platform's own (the authentication host, the stock
#       plugin): it is copied to ${HANDHELD_PLATFORM_DIR} too, which a device has on its program
#       path by default.
#
# Programs and modules are all written to one folder, ${HANDHELD_PROGRAM_DIR}
# (<build>/programs), under their device names ("tarvel.exe", "lap_qz.dll"). Tests and tools point
# HANDHELD_PROGRAM_PATH at it so that CreateProcessW and LoadLibraryW find the built programs when
# they are not installed in the device (platform/process.h explains the search order); a device
# booted without that path runs only its installed programs and the platform's own.
#
# The .rc is preprocessed by the host cpp (windres --preprocessor=cpp) with the .rc's folder and
# platform/include on the include path; resource.h and the bitmaps and icons next to the .rc are
# dependencies of the build.

set(HANDHELD_PROGRAM_DIR ${PROJECT_BINARY_DIR}/programs)
set(HANDHELD_PLATFORM_DIR ${PROJECT_BINARY_DIR}/platform_programs)
find_program(HANDHELD_WINDRES NAMES x86_64-w64-mingw32-windres windres
             DOC "windres from the MinGW binutils, compiles .rc resource scripts")
find_program(HANDHELD_CPP NAMES cpp DOC "the host C preprocessor used by windres")

# Writes the source that registers an image (its resources and entry point) with the platform.
function(_handheld_image_source target out_var)
    cmake_parse_arguments(ARG "" "RC" "" ${ARGN})
    string(MAKE_C_IDENTIFIER "${target}" id)
    set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}_image.cpp)
    set(body "// Generated for ${target}: registers this image with the platform.\n")
    string(APPEND body "#include \"platform/host/module_image.h\"\n\n")
    if(ARG_RC)
        if(NOT HANDHELD_WINDRES OR NOT HANDHELD_CPP)
            message(FATAL_ERROR "windres and cpp are needed for ${ARG_RC} (binutils-mingw-w64-x86-64)")
        endif()
        get_filename_component(rc ${ARG_RC} ABSOLUTE)
        get_filename_component(rc_dir ${rc} DIRECTORY)
        set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
        file(GLOB rc_deps CONFIGURE_DEPENDS ${rc_dir}/*.h ${rc_dir}/*.bmp ${rc_dir}/*.ico
             ${rc_dir}/*.rc2)
        add_custom_command(
            OUTPUT ${res}
            COMMAND ${HANDHELD_WINDRES} --preprocessor=${HANDHELD_CPP}
                    --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
                    -I ${rc_dir} -I ${PROJECT_SOURCE_DIR}/platform/include
                    -i ${rc} -O res -o ${res}
            WORKING_DIRECTORY ${rc_dir}
            DEPENDS ${rc} ${rc_deps}
            COMMENT "windres ${ARG_RC}"
            VERBATIM)
        add_custom_target(${target}_res DEPENDS ${res})
        add_dependencies(${target} ${target}_res)
        string(APPEND body
            "asm(\".section .rodata.handheld_res,\\\"a\\\"\\n\"\n"
            "    \".balign 16\\n\"\n"
            "    \".globl handheld_res_begin_${id}\\n.hidden handheld_res_begin_${id}\\n\"\n"
            "    \".globl handheld_res_end_${id}\\n.hidden handheld_res_end_${id}\\n\"\n"
            "    \"handheld_res_begin_${id}:\\n\"\n"
            "    \".incbin \\\"${res}\\\"\\n\"\n"
            "    \"handheld_res_end_${id}:\\n\"\n"
            "    \".previous\\n\");\n"
            "extern \"C\" const unsigned char handheld_res_begin_${id}[];\n"
            "extern \"C\" const unsigned char handheld_res_end_${id}[];\n"
            "static const platform::ModuleImage handheld_image(\n"
            "    handheld_res_begin_${id},\n"
            "    static_cast<std::size_t>(handheld_res_end_${id} - handheld_res_begin_${id}),\n"
            "    &DllMain);\n")
        set_source_files_properties(${gen} PROPERTIES OBJECT_DEPENDS ${res})
    else()
        string(APPEND body "static const platform::ModuleImage handheld_image(nullptr, 0, &DllMain);\n")
    endif()
    file(CONFIGURE OUTPUT ${gen} CONTENT "${body}")
    # The registration is the platform's own code in the image: it alone sees the host side.
    set_source_files_properties(${gen} PROPERTIES
        INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/platform/host/include)
    set(${out_var} ${gen} PARENT_SCOPE)
endfunction()

function(handheld_embed_resources target)
    cmake_parse_arguments(ARG "" "RC" "" ${ARGN})
    _handheld_image_source(${target} gen RC ${ARG_RC})
    target_sources(${target} PRIVATE ${gen})
endfunction()

function(handheld_program name)
    cmake_parse_arguments(ARG "" "RC;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME ${name})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE platform_winmain platform ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} SUFFIX ".exe"
                          RUNTIME_OUTPUT_DIRECTORY ${HANDHELD_PROGRAM_DIR})
    if(ARG_RC)
        handheld_embed_resources(${name} RC ${ARG_RC})
    else()
        handheld_embed_resources(${name})
    endif()
endfunction()

function(handheld_module name)
    cmake_parse_arguments(ARG "" "RC;OUTPUT_NAME" "SOURCES;LIBS;EXPORTS" ${ARGN})
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME ${name})
    endif()
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE platform ${ARG_LIBS})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
    list(JOIN ARG_EXPORTS ";\n        " globals)
    if(ARG_EXPORTS)
        set(globals "global:\n        ${globals};\n    ")
    endif()
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n    ${globals}local:\n        *;\n};\n")
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${ARG_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${HANDHELD_PROGRAM_DIR}
        CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${script})
    target_link_options(${name} PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined")
    if(ARG_RC)
        handheld_embed_resources(${name} RC ${ARG_RC})
    else()
        handheld_embed_resources(${name})
    endif()
    # The module's dynamic symbols must be exactly its EXPORTS.
    add_test(NAME ${name}_exports COMMAND handheld_exports $<TARGET_FILE:${name}> ${ARG_EXPORTS})
    set_tests_properties(${name}_exports PROPERTIES LABELS unit)
endfunction()

function(handheld_platform_part target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${HANDHELD_PLATFORM_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
                ${HANDHELD_PLATFORM_DIR}/$<TARGET_FILE_NAME:${target}>
        VERBATIM)
endfunction()
