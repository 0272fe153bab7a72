# Finds the JUCE 8 tree the plug-in builds against and adds it to the build.
#
# Order: -DVORTELLINE_JUCE_DIR=..., then the JUCE_DIR environment variable,
# then the pinned Debian source package fetched by scripts/fetch-juce.sh into
# the user's cache.  The tree is added with add_subdirectory: an installed
# Debian JUCE config points at system paths and is not usable from here.

set(VORTELLINE_JUCE_DIR "" CACHE PATH "Path to a JUCE 8 source tree (empty: fetch the pinned one)")

if(NOT VORTELLINE_JUCE_DIR AND DEFINED ENV{JUCE_DIR})
    set(VORTELLINE_JUCE_DIR "$ENV{JUCE_DIR}" CACHE PATH "Path to a JUCE 8 source tree" FORCE)
endif()

# A tree this build fetched is fetched again at every configure: the script
# returns at once when the tree is there with today's patches, and unpacks it
# anew when the patch set has changed since.
if(NOT VORTELLINE_JUCE_DIR OR VORTELLINE_JUCE_DIR STREQUAL VORTELLINE_FETCHED_JUCE_DIR)
    find_program(VORTELLINE_BASH bash)
    if(NOT VORTELLINE_BASH)
        message(FATAL_ERROR "No JUCE tree: bash is needed to fetch one. "
                            "Point the build at JUCE 8 with -DVORTELLINE_JUCE_DIR=/path/to/JUCE.")
    endif()
    execute_process(COMMAND "${VORTELLINE_BASH}" "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-juce.sh"
                    OUTPUT_VARIABLE fetched_tree
                    ERROR_VARIABLE fetch_error
                    RESULT_VARIABLE fetch_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(STRIP "${fetch_error}" fetch_error)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "${fetch_error}")
    endif()
    # The line saying which version stands in for a pin the archive no
    # longer serves; on stderr, where the test command's configure output
    # still shows.
    if(fetch_error)
        message(NOTICE "${fetch_error}")
    endif()
    set(VORTELLINE_JUCE_DIR "${fetched_tree}" CACHE PATH "Path to a JUCE 8 source tree" FORCE)
    set(VORTELLINE_FETCHED_JUCE_DIR "${fetched_tree}" CACHE INTERNAL "The JUCE tree scripts/fetch-juce.sh gave")
endif()

if(NOT EXISTS "${VORTELLINE_JUCE_DIR}/modules/juce_audio_processors/juce_audio_processors.h")
    message(FATAL_ERROR "'${VORTELLINE_JUCE_DIR}' is not a JUCE tree. "
                        "Point the build at JUCE 8 with -DVORTELLINE_JUCE_DIR=/path/to/JUCE.")
endif()

file(STRINGS "${VORTELLINE_JUCE_DIR}/CMakeLists.txt" juce_project_line REGEX "^project\\(JUCE VERSION")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" juce_tree_version "${juce_project_line}")
if(NOT juce_tree_version MATCHES "^8\\.")
    message(FATAL_ERROR "Vortelline needs JUCE 8; '${VORTELLINE_JUCE_DIR}' holds JUCE '${juce_tree_version}'. "
                        "Point the build at JUCE 8 with -DVORTELLINE_JUCE_DIR=/path/to/JUCE.")
endif()

# Stops the configure when the JUCE tree lacks one of the project's patches
# that the build needs; a line of the patched file tells.
function(vortelline_require_juce_patch patch_name patched_file marker why)
    file(STRINGS "${VORTELLINE_JUCE_DIR}/${patched_file}" marker_line REGEX "${marker}")
    if(NOT marker_line)
        message(FATAL_ERROR "The JUCE tree '${VORTELLINE_JUCE_DIR}' lacks cmake/juce-patches/${patch_name}, "
                            "which ${why}: apply it with "
                            "'git -C <JUCE tree> apply <this project>/cmake/juce-patches/${patch_name}'.")
    endif()
endfunction()

# The plug-in keeps its bypass outside its parameter list; without this patch
# the VST3 wrapper would publish that bypass under a new ID and leave it out of
# saved projects, so a tree of one's own must carry it too.
vortelline_require_juce_patch(vst3-bypass-outside-the-parameter-list.patch
    modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    "processor provides a bypass that it keeps outside its parameter list"
    "every build of the plug-in needs")

# Hosts that break the rules must not crash the plug-in nor leave it silent:
# the VST3 wrapper refuses NaN and infinite parameter values, keeps the
# processor alive for a view released late, and plays blocks longer than
# announced in pieces.
vortelline_require_juce_patch(vst3-non-finite-parameter-values.patch
    modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    "A NaN or infinite value from the host has no place"
    "every build of the plug-in needs")
vortelline_require_juce_patch(vst3-view-keeps-its-processor.patch
    modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    "the view keeps the processor its editor shows alive"
    "every build of the plug-in needs")
vortelline_require_juce_patch(vst3-blocks-longer-than-announced.patch
    modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    "Some hosts play blocks longer than the largest they announced"
    "every build of the plug-in needs")

# A project or preset file may be damaged, or made to harm: the VST3 wrapper
# reads nothing outside a saved state whose trailer sizes do not fit it.
vortelline_require_juce_patch(vst3-state-trailer-sizes-checked.patch
    modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    "A size that does not fit the data"
    "every build of the plug-in needs")

# A host that refuses a size the user chose leaves the pedal whole at the size
# it has, neither cut off nor beside a bare strip.
vortelline_require_juce_patch(vst3-refused-view-size.patch
    modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    "A host that refuses the new size keeps the view at the one it"
    "every build of the plug-in needs")

# On Windows every window is drawn by the software renderer, the one the
# tests run under Wine, and painted without waiting for a vertical blank.
if(WIN32)
    vortelline_require_juce_patch(windows-software-renderer.patch
        modules/juce_gui_basics/native/juce_Windowing_windows.cpp
        "static constexpr int softwareRenderingEngine = 0"
        "the Windows editor needs to be drawn as the tests draw it")
endif()

# The application starts on the sound card's JACK ports and survives a lost
# JACK server (built on Linux).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    vortelline_require_juce_patch(jack-default-device-and-lost-server.patch
        modules/juce_audio_devices/native/juce_JackAudio.cpp
        "serverLossDispatcher"
        "the application needs to start on the sound card's JACK ports and to survive a JACK server that goes away")
    vortelline_require_juce_patch(alsa-failing-device-given-up.patch
        modules/juce_audio_devices/native/juce_ALSA_linux.cpp
        "maxPeriodsNeedingRecovery"
        "the application needs to give up, and later reopen, an ALSA device whose sound server went away")
endif()

add_subdirectory("${VORTELLINE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
