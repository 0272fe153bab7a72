# Build settings shared by every Vortelline target.

# Every build gives the same DSP results to the bit, whatever the compiler's
# defaults are: no fused multiply-add and no fast-math reassociation, which
# would round differently from one processor or compiler to the next.
function(vortelline_use_exact_float_math target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /fp:precise)
    else()
        target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
endfunction()

function(vortelline_use_sanitizers target)
    if(VORTELLINE_SANITIZERS)
        target_compile_options(${target} PRIVATE -fsanitize=${VORTELLINE_SANITIZERS} -fno-sanitize-recover=all
                                                 -fno-omit-frame-pointer -g)
        target_link_options(${target} PRIVATE -fsanitize=${VORTELLINE_SANITIZERS})
    endif()

    # The fuzzer needs coverage feedback from the code it drives, not only
    # from its own entry point.
    if(VORTELLINE_BUILD_FUZZER)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Lets a test or tool link the plug-in's shared code and its engine (the very
# objects the VST3 bundle is made of) and see the same JUCE headers and
# definitions.
function(vortelline_link_plugin_code target)
    target_link_libraries(${target} PRIVATE Vortelline VortellineEngine)
    # The framework's own copy of the LV2 headers (for hosting LV2 plug-ins,
    # which nothing here does) is left out: the LV2 plug-in and its tests
    # build against the LV2 standard's headers the system carries.
    target_include_directories(${target} PRIVATE
        "${PROJECT_SOURCE_DIR}"
        "${JUCE_MODULES_DIR}"
        "$<FILTER:$<TARGET_PROPERTY:Vortelline,INCLUDE_DIRECTORIES>,EXCLUDE,/LV2_SDK>")
    target_compile_definitions(${target} PRIVATE
        "$<TARGET_PROPERTY:Vortelline,COMPILE_DEFINITIONS>"
        "$<TARGET_PROPERTY:Vortelline,INTERFACE_COMPILE_DEFINITIONS>")
    vortelline_use_exact_float_math(${target})
    vortelline_use_sanitizers(${target})
endfunction()

# Puts a command-line tool into <build>/bin, whatever the configuration.
function(vortelline_put_tool_into_bin target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin$<0:>")
endfunction()
